# The headers document each declaration with plain line comments just above it (or after it on
# the same line); Doxygen reads only its own comment forms, so the filter turns them into those.
# Separator lines of dashes stay plain comments.
/^[[:space:]]*\/\/ *-{3,}/b
s|^([[:space:]]*)// ?|\1/// |
s|([;{,])[[:space:]]+// (.*)$|\1 ///< \2|
