/*
 * Builds a compile-time table with one entry per geometry and answers questions from it: a lookup
 * by number, area and volume by switching on the entry's rule, and a closed form by crossing the
 * entry with a technique's sampling. A caller gets an entry from ElectrodeEntry and passes it to
 * the other functions, which work on their arguments alone. The table is constant, so the
 * references handed out stay valid and can be shared freely.
 */
#include "sim/electrodes.h"

#include <array>
#include <stdexcept>
#include <string>

#include "params/core.h"

namespace zorvan {

namespace {

// The radius is required exactly when the area is derived. Length, rotation and boundary keep
// their defaults here, and MakeCatalogue sets them afterwards by index.
constexpr ElectrodeInfo Entry(Electrode id, const char* caption, AreaRule area, VolumeRule volume,
                              GridFamily family) {
  ElectrodeInfo e;
  e.id = id;
  e.caption = caption;
  e.area = area;
  e.volume = volume;
  e.family = family;
  e.needsRadius = area != AreaRule::Typed;
  return e;
}

// Position is the lookup key: ElectrodeEntry takes electrode e at index e - 1 and does not compare
// id, so the order must match the enum and the indices used below.
constexpr std::array<ElectrodeInfo, kElectrodeCount> MakeCatalogue() {
  std::array<ElectrodeInfo, kElectrodeCount> c{
      Entry(Electrode::Planar, "1)  Planar", AreaRule::Typed, VolumeRule::TypedAreaTimesLength,
            GridFamily::Planar),
      Entry(Electrode::Spherical, "2)  (Micro)Spherical", AreaRule::Sphere, VolumeRule::Sphere,
            GridFamily::Spherical),
      Entry(Electrode::Hemispherical, "3)  (Micro)Hemispherical", AreaRule::Hemisphere,
            VolumeRule::Hemisphere, GridFamily::Spherical),
      Entry(Electrode::Microdisc, "4)  Microdisc", AreaRule::Disc, VolumeRule::DerivedAreaTimesLength,
            GridFamily::Spherical),
      Entry(Electrode::Cylindrical, "5)  (Micro)Cylindrical", AreaRule::Cylinder, VolumeRule::Cylinder,
            GridFamily::Cylindrical),
      Entry(Electrode::Hemicylindrical, "6)  (Micro)Hemicylindrical", AreaRule::Hemicylinder,
            VolumeRule::Hemicylinder, GridFamily::Cylindrical),
      Entry(Electrode::ThinFilm, "7)  Thin film", AreaRule::Typed, VolumeRule::TypedAreaTimesLength,
            GridFamily::Planar),
      Entry(Electrode::RotatingDisk, "8)  Rotating disk", AreaRule::Disc, VolumeRule::DerivedAreaTimesLength,
            GridFamily::Planar),
  };
  // The half cylinder and the cylinder are included, so AnalyticalFormOf gives them spherical
  // forms although their grid family is cylindrical.
  for (int i = 1; i <= 5; ++i) c[static_cast<size_t>(i)].analyticalSphere = true;  // 2 .. 6
  for (int i : {4, 5}) {                                                           // the cylinders
    c[static_cast<size_t>(i)].needsLength = true;
    c[static_cast<size_t>(i)].lengthCaption = "Length (cm)";
  }
  // The film shares the planar electrode's area rule, volume rule and grid family; the closed
  // layer is what sets it apart in AnalyticalFormOf.
  ElectrodeInfo& film = c[6];
  film.needsLength = true;
  film.lengthIsThickness = true;
  film.lengthCaption = "Thick (cm)";
  film.bounded = Boundary::ClosedLayer;
  ElectrodeInfo& disk = c[7];
  disk.needsRotation = true;
  disk.bounded = Boundary::Convective;
  return c;
}

constexpr std::array<ElectrodeInfo, kElectrodeCount> kCatalogue = MakeCatalogue();

}  // namespace

bool IsElectrode(int e) { return e >= 1 && e <= kElectrodeCount; }

const ElectrodeInfo& ElectrodeEntry(int e) {
  // Checked before the cast, since electrode 0 would give -1 and then a huge index.
  if (!IsElectrode(e)) throw std::logic_error("electrode " + std::to_string(e) + " does not exist");
  return kCatalogue[static_cast<size_t>(e - 1)];
}

const ElectrodeInfo& ElectrodeEntry(Electrode e) { return ElectrodeEntry(static_cast<int>(e)); }

std::optional<double> AreaFromDimensions(const ElectrodeInfo& e, double radius, double length) {
  const double r = radius, l = length;
  switch (e.area) {
    case AreaRule::Typed:
      return std::nullopt;
    case AreaRule::Sphere:
      return 4.0 * kPi * r * r;
    case AreaRule::Hemisphere:
      return 2.0 * kPi * r * r;
    case AreaRule::Disc:
      return kPi * r * r;
    case AreaRule::Cylinder:
      // One end face plus the side: r = 0.1 and l = 1 give 0.0314 + 0.6283 = 0.6597. The half
      // cylinder takes half of both terms.
      return kPi * r * r + 2.0 * kPi * r * l;
    case AreaRule::Hemicylinder:
      return 0.5 * kPi * r * r + kPi * r * l;
  }
  return std::nullopt;
}

double VolumeFromDimensions(const ElectrodeInfo& e, double area, double radius, double length) {
  const double r = radius;
  switch (e.volume) {
    case VolumeRule::TypedAreaTimesLength:
    // Both rules use the area passed in, so the caller decides which one it is; ElectrodeVolume
    // passes the result of ElectrodeArea.
    case VolumeRule::DerivedAreaTimesLength:
      return area * length;
    case VolumeRule::Sphere:
      return 4.0 * kPi * r * r * r / 3.0;
    case VolumeRule::Hemisphere:
      return 2.0 * kPi * r * r * r / 3.0;
    case VolumeRule::Cylinder:
      return kPi * r * r * length;
    case VolumeRule::Hemicylinder:
      return 0.5 * kPi * r * r * length;
  }
  return 0.0;
}

AnalyticalForm AnalyticalFormOf(const TechniqueInfo& t, const ElectrodeInfo& e) {
  const bool film = e.bounded == Boundary::ClosedLayer;
  const bool disk = e.bounded == Boundary::Convective;
  switch (t.sampling) {
    case Sampling::SweepPoint:
      if (film) return AnalyticalForm::ThinFilmSweep;
      if (disk) return AnalyticalForm::RotatingDisk;
      return e.analyticalSphere ? AnalyticalForm::SphericalSweep : AnalyticalForm::PlanarSweep;
    case Sampling::DropEnd:
      if (disk) return AnalyticalForm::RotatingDisk;
      // A film arrives here too and, not being an analytical sphere, takes the planar form.
      return e.analyticalSphere ? AnalyticalForm::SphericalSampled : AnalyticalForm::PlanarSampled;
    case Sampling::PulseEnd:
      return film || disk ? AnalyticalForm::None : AnalyticalForm::NormalPulse;
    case Sampling::PulseDifference:
      return film || disk ? AnalyticalForm::None : AnalyticalForm::DifferentialPulse;
    case Sampling::HalfCycles:
      return film || disk ? AnalyticalForm::None : AnalyticalForm::SquareWave;
  }
  return AnalyticalForm::None;
}

}  // namespace zorvan
