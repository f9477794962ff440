#!/bin/sh
# strip as Debian's package tools run it on programs: all symbols and the compiler's notes go,
# so the packaged program carries no section it does not need. For another architecture, as
# dh_strip does, the strip of its cross binutils (DEB_HOST_GNU_TYPE, from dpkg-architecture).
strip=strip
if [ -n "${DEB_HOST_GNU_TYPE:-}" ] && [ "$DEB_HOST_GNU_TYPE" != "${DEB_BUILD_GNU_TYPE:-}" ]; then
    strip="$DEB_HOST_GNU_TYPE-strip"
fi
exec "$strip" --remove-section=.comment --remove-section=.note "$@"
