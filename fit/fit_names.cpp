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
  if (slot < 1 || slot > 19) throw std::logic_error("fit slot " + std::to_string(slot) + " does not exist");
}

}  // namespace

std::string FitParameterSymbol(int slot) {
  CheckSlot(slot);
  const FitSlotEntry entry = FitSlotEntryOf(slot);
  const std::string index = std::to_string(entry.index);
  switch (entry.param) {
    case FitParam::CInit:
      return std::string("C(") + static_cast<char>('A' + entry.index - 1) + ")";
    case FitParam::StdRate:
      return "ks(" + index + ")";
    case FitParam::Alpha:
      return "\xCE\xB1(" + index + ")";  // α
    case FitParam::EFormal:
      return "E\xC2\xB0\xE2\x80\xB2(" + index + ")";  // E°′
    case FitParam::ForwardRate:
      return "kf(" + index + ")";
    case FitParam::BackwardRate:
      return "kb(" + index + ")";
  }
  return "";
}

std::string FitParameterName(int slot, int mechanism) {
  const std::string symbol = FitParameterSymbol(slot);
  const FitSlotEntry entry = FitSlotEntryOf(slot);
  switch (entry.param) {
    case FitParam::CInit:
      return WithUnit(symbol, "M");
    case FitParam::StdRate:
      return WithUnit(symbol, "cm s\xE2\x81\xBB\xC2\xB9");  // cm s⁻¹
    case FitParam::Alpha:
      return symbol;
    case FitParam::EFormal:
      return WithUnit(symbol, "V");
    case FitParam::ForwardRate:
      return WithUnit(symbol, HomogeneousUnit(mechanism, entry.index, true));
    case FitParam::BackwardRate:
      return WithUnit(symbol, HomogeneousUnit(mechanism, entry.index, false));
  }
  return symbol;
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
