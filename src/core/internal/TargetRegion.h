// A stretch of a source file compiled for instruction sets beyond the build's own (the vector
// paths, chosen at run time by processor feature): GCC's target pragma, or for clang, which
// ignores it, the same target attribute given to every function in the stretch.
#pragma once

#define QZ_TARGET_PRAGMA(x) _Pragma(#x)
#if defined(__clang__)
#define QZ_TARGET_REGION_BEGIN(features) \
  QZ_TARGET_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define QZ_TARGET_REGION_END QZ_TARGET_PRAGMA(clang attribute pop)
#else
#define QZ_TARGET_REGION_BEGIN(features) QZ_TARGET_PRAGMA(GCC push_options) QZ_TARGET_PRAGMA(GCC target(features))
#define QZ_TARGET_REGION_END QZ_TARGET_PRAGMA(GCC pop_options)
#endif
