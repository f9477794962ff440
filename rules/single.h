#pragma once

/// Rounds an extended value to single precision, to nearest with ties to even. Values past
/// the single range become infinities instead of the undefined behaviour of a plain cast.
float RoundToSingle(long double value);
