#pragma once

#include "number/extended.h"

/// Rounds an extended value to single precision, to nearest with ties to even. Values past
/// the single range become infinities instead of the undefined behaviour of a plain cast; a
/// NaN becomes the single's quiet NaN.
float RoundToSingle(Extended value);
