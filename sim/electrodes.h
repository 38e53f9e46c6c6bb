// The catalogue of the eight electrode geometries: what each one needs
// (radius, length, thickness, rotation), how its area and volume follow
// from its dimensions, how the digital engine grids it, and which closed
// form the analytical simulator offers for it with each technique. Every
// part of the program that depends on the electrode reads it here (the
// dialogs map their option buttons 1 .. 8 to these entries).
#pragma once

#include <optional>

#include "sim/techniques.h"

namespace zorvan {

inline constexpr int kElectrodeCount = 8;

// The electrodes by their number in the experimental dialog.
enum class Electrode {
  Planar = 1,
  Spherical = 2,
  Hemispherical = 3,
  Microdisc = 4,
  Cylindrical = 5,
  Hemicylindrical = 6,
  ThinFilm = 7,
  RotatingDisk = 8,
};

// How the area follows from the dimensions.
enum class AreaRule { Typed, Sphere, Hemisphere, Disc, Cylinder, Hemicylinder };

// How the volume of the electrode (for preconcentration into it) follows.
enum class VolumeRule {
  TypedAreaTimesLength,    // planar, thin film: the typed area times the length
  DerivedAreaTimesLength,  // microdisc, rotating disk: the derived area times the length
  Sphere,
  Hemisphere,
  Cylinder,
  Hemicylinder,
};

// The digital engine's geometry family: the boxes' volumes and faces.
enum class GridFamily {
  Planar,       // planar, thin film, rotating disk
  Cylindrical,  // cylinder, half cylinder
  Spherical,    // sphere, half sphere, microdisc (as a hemisphere of its radius)
};

// A grid of its own instead of the open semi-infinite one.
enum class Boundary { Open, ClosedLayer, Convective };

struct ElectrodeInfo {
  Electrode id = Electrode::Planar;
  const char* caption = "";  // as the experimental dialog shows it
  bool needsRadius = false;
  bool needsLength = false;        // the length of a cylinder or a film's thickness
  bool lengthIsThickness = false;  // the thin film's: it must be greater than 0
  const char* lengthCaption = "";  // "Length (cm)", "Thick (cm)"; "" when not shown
  bool needsRotation = false;      // a rotation rate and a kinematic viscosity
  AreaRule area = AreaRule::Typed;
  VolumeRule volume = VolumeRule::TypedAreaTimesLength;
  GridFamily family = GridFamily::Planar;
  Boundary bounded = Boundary::Open;
  // The analytical simulator takes the electrode as a sphere of its radius
  // (the closed forms of spherical diffusion, the steady-state term).
  bool analyticalSphere = false;

  bool AreaTyped() const { return area == AreaRule::Typed; }
};

// Electrode e = 1 .. 8 is one of the catalogue's.
bool IsElectrode(int e);
// The entry of electrode e = 1 .. 8 (a logic error otherwise).
const ElectrodeInfo& ElectrodeEntry(int e);
const ElectrodeInfo& ElectrodeEntry(Electrode e);

// The area of an electrode whose area follows from its radius (and length),
// at full precision and unchecked (a huge radius gives an infinity);
// nothing for the electrodes whose area is typed.
std::optional<double> AreaFromDimensions(const ElectrodeInfo& e, double radius, double length);

// The volume of the electrode from its dimensions and its area (the typed
// one or the derived one, as the volume rule takes it). Unchecked.
double VolumeFromDimensions(const ElectrodeInfo& e, double area, double radius, double length);

// The closed form of the analytical simulator for technique t at electrode
// e; AnalyticalForm::None where it has none (zero current).
AnalyticalForm AnalyticalFormOf(const TechniqueInfo& t, const ElectrodeInfo& e);

// The simulators that offer an electrode: the digital one offers all eight;
// the analytical one offers every electrode too, with zero current where it
// has no closed form (AnalyticalFormOf).
inline constexpr bool kDigitalOffersEveryElectrode = true;

}  // namespace zorvan
