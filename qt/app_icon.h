// The program's window icon: a small cyclic voltammogram, drawn at start-up.
#pragma once

#include <QIcon>

namespace zorvan {

QIcon AppIcon();

}  // namespace zorvan
