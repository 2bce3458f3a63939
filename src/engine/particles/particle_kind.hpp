// How one kind of particle looks and moves.
#pragma once
#include <string>

#include "engine/display/display_object.hpp"

namespace zorbel::engine {

enum class BirthPlace { Point, Line };

// How one kind of particle looks and moves. Speeds, opacities, scales and angles
// are per second; delays and the lifetime are milliseconds after birth. An unused
// setting stays at its default: no speed, no change, no extra.
struct ParticleKind {
  std::string image;
  // Drawn size in content units at scale 1; 0 takes the 1x file's own size.
  double width = 0, height = 0;
  // The pivot's offset from the image centre in image units (+y is down): this point
  // sits at the particle's position and the image turns and scales about it.
  double pivotX = 0, pivotY = 0;

  // Along the emitter's direction (rotation 0 is straight up), before the emitter scale.
  double startSpeed = 0;
  double extraStartSpeed = 0;  // a random extra from 0 up to this
  // Proportional change of the velocity per second: +1 speeds up, -0.5 slows down.
  double speedChange = 0;
  // Positive pulls down, negative lifts, in proportion (see Particles::kGravity).
  double weight = 0;

  double startAlpha = 1;
  double alphaVariation = 0;  // start opacity drawn within startAlpha +- this, held to 0..1
  double fadeInSpeed = 0;     // until fadeOutDelayMs, never above 1
  double fadeOutDelayMs = 0;
  double fadeOutSpeed = 0;    // afterwards; negative fades out

  double startScale = 1;
  double extraStartScale = 0;  // a random extra from 0 up to this
  double scaleInSpeed = 0;     // until scaleOutDelayMs
  double scaleOutDelayMs = 0;
  double scaleOutSpeed = 0;    // afterwards

  bool randomStartRotation = false;  // drawn within [startRotationMin, startRotationMax]
  double startRotation = 0;          // used when not random
  double startRotationMin = 1, startRotationMax = 360;
  double rotationChange = 0;
  bool addEmitterRotation = false;

  BirthPlace birthPlace = BirthPlace::Point;
  // Line: half-length of the segment through the emitter, across its direction,
  // before the emitter scale.
  double birthRadius = 0;

  bool diesOffScreen = true;
  double lifetimeMs = 0;  // 0: no limit
  BlendMode blend = BlendMode::Normal;
  // Change of the tint per second (white at birth), each channel held to 0..255.
  double redChange = 0, greenChange = 0, blueChange = 0;
};

}  // namespace zorbel::engine
