// Fit parameter names and units, and the column arithmetic of names that
// hold characters beyond ASCII.
#include "fit/fit_names.h"

#include <stdexcept>

#include "fit/fit_model.h"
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
  if (slot < 1 || slot > kFitSlots)
    throw std::logic_error("fit slot " + std::to_string(slot) + " does not exist");
}

}  // namespace

FitParameterInfo FitParameterOf(int slot, int mechanism) {
  CheckSlot(slot);
  const FitSlotEntry entry = FitSlotEntryOf(slot);
  FitParameterInfo info;
  info.slot = slot;
  info.param = entry.param;
  info.index = entry.index;
  const std::string index = "(" + std::to_string(entry.index) + ")";
  switch (entry.param) {
    case FitParam::CInit:
      info.key = "C" + index;
      info.symbol = std::string("C(") + static_cast<char>('A' + entry.index - 1) + ")";
      info.unit = "M";
      break;
    case FitParam::StdRate:
      info.key = "ks" + index;
      info.symbol = info.key;
      info.unit = "cm s\xE2\x81\xBB\xC2\xB9";  // cm s⁻¹
      break;
    case FitParam::Alpha:
      info.key = "alpha" + index;
      info.symbol = "\xCE\xB1" + index;  // α
      break;
    case FitParam::EFormal:
      info.key = "E0" + index;
      info.symbol = "E\xC2\xB0\xE2\x80\xB2" + index;  // E°′
      info.unit = "V";
      break;
    case FitParam::ForwardRate:
      info.key = "kf" + index;
      info.symbol = info.key;
      info.unit = HomogeneousUnit(mechanism, entry.index, true);
      break;
    case FitParam::BackwardRate:
      info.key = "kb" + index;
      info.symbol = info.key;
      info.unit = HomogeneousUnit(mechanism, entry.index, false);
      break;
  }
  return info;
}

std::vector<FitParameterInfo> FitParameterTable(int mechanism) {
  std::vector<FitParameterInfo> table;
  for (int slot = 1; slot <= kFitSlots; ++slot) table.push_back(FitParameterOf(slot, mechanism));
  return table;
}

std::string FitParameterSymbol(int slot) { return FitParameterOf(slot, 0).symbol; }

std::string FitParameterName(int slot, int mechanism) {
  const FitParameterInfo info = FitParameterOf(slot, mechanism);
  return WithUnit(info.symbol, info.unit);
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
