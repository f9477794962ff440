#!/bin/sh
# strip as Debian's package tools run it on programs: all symbols and the compiler's notes go,
# so the packaged program carries no section it does not need.
exec strip --remove-section=.comment --remove-section=.note "$@"
