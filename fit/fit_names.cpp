// Fit parameter names and units, and the column arithmetic of names that
// hold characters beyond ASCII.
#include "fit/fit_names.h"

#include <stdexcept>

#include "sim/mechanisms.h"

namespace zorvan {

namespace {

constexpr const char* kInverseSecond = "s\xE2\x81\xBB\xC2\xB9";                             // s⁻¹
constexpr const char* kInverseMolarSecond = "M\xE2\x81\xBB\xC2\xB9 s\xE2\x81\xBB\xC2\xB9";  // M⁻¹ s⁻¹
constexpr const char* kInverseMolarPowerSecond =
    "M\xE2\x81\xBB\xE1\xB5\x96 s\xE2\x81\xBB\xC2\xB9";  // M⁻ᵖ s⁻¹

// The unit of the forward (backward) rate constant of homogeneous reaction h
// of mechanism m, by the order of the reaction that way; "" when the
// mechanism has no such reaction.
std::string HomogeneousUnit(int m, int h, bool forward) {
  if (!IsMechanism(m) || h < 1 || h > Mechanism(m).nHom) return "";
  switch (Mechanism(m).Reaction(h).kind) {
    case Homogeneous::None:
      return "";
    case Homogeneous::Exchange:  // X = Y
      return kInverseSecond;
    case Homogeneous::Dimerisation:  // 2X = Y
      return forward ? kInverseMolarSecond : kInverseSecond;
    case Homogeneous::Cross:  // B + C = A + D
      return kInverseMolarSecond;
    case Homogeneous::Dissociation:  // C = A + pD
      return forward ? kInverseSecond : kInverseMolarPowerSecond;
  }
  return "";
}

std::string WithUnit(const std::string& symbol, const std::string& unit) {
  return unit.empty() ? symbol : symbol + " /" + unit;
}

void CheckSlot(int slot) {
  if (slot < 1 || slot > 19) throw std::logic_error("fit slot " + std::to_string(slot) + " does not exist");
}

}  // namespace

std::string FitParameterSymbol(int slot) {
  CheckSlot(slot);
  if (slot <= 4) return std::string("C(") + static_cast<char>('A' + slot - 1) + ")";
  if (slot <= 7) return "ks(" + std::to_string(slot - 4) + ")";
  if (slot <= 10) return "\xCE\xB1(" + std::to_string(slot - 7) + ")";                // α
  if (slot <= 13) return "E\xC2\xB0\xE2\x80\xB2(" + std::to_string(slot - 10) + ")";  // E°′
  if (slot <= 16) return "kf(" + std::to_string(slot - 13) + ")";
  return "kb(" + std::to_string(slot - 16) + ")";
}

std::string FitParameterName(int slot, int mechanism) {
  const std::string symbol = FitParameterSymbol(slot);
  if (slot <= 4) return WithUnit(symbol, "M");
  if (slot <= 7) return WithUnit(symbol, "cm s\xE2\x81\xBB\xC2\xB9");  // cm s⁻¹
  if (slot <= 10) return symbol;
  if (slot <= 13) return WithUnit(symbol, "V");
  if (slot <= 16) return WithUnit(symbol, HomogeneousUnit(mechanism, slot - 13, true));
  return WithUnit(symbol, HomogeneousUnit(mechanism, slot - 16, false));
}

int DisplayWidth(const std::string& text) {
  int w = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++w;
  return w;
}

std::string PadRight(const std::string& text, int width) {
  const int w = DisplayWidth(text);
  return text + std::string(static_cast<size_t>(w < width ? width - w : 1), ' ');
}

}  // namespace zorvan
