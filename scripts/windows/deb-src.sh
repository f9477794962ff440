#!/usr/bin/env bash
# Prints deb-src entries (deb822) for the Debian mirrors the machine's apt sources already use,
# with the same suites, components and keys. Only entries for this Debian release are copied;
# third-party repositories seldom serve sources.
set -euo pipefail
. /etc/os-release
release="${VERSION_CODENAME:?no release codename in /etc/os-release}"

# deb822 files: each stanza of Types: deb becomes one of Types: deb-src.
for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v release="$release" '
        function flush() {
            if (types ~ /(^| )deb( |$)/ && (" " suites) ~ (" " release))
                printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n%s\n",
                       uris, suites, components, (signed != "" ? "Signed-By: " signed "\n" : "")
            types = uris = suites = components = signed = ""
        }
        /^[ \t]*$/ { flush(); next }
        /^#/ { next }
        /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
        /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
        /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
        /^Components:/ { sub(/^Components:[ \t]*/, ""); components = $0 }
        /^Signed-By:/ { sub(/^Signed-By:[ \t]*/, ""); signed = $0 }
        END { flush() }
    ' "$file"
done

# One-line files: "deb [options] URI suite components..." becomes a stanza as well.
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk -v release="$release" '
        $1 != "deb" { next }
        {
            signed = ""; i = 2
            if ($2 ~ /^\[/) {
                while (i <= NF) {
                    if ($i ~ /^signed-by=/) { signed = $i; sub(/^signed-by=/, "", signed); sub(/\]$/, "", signed) }
                    if ($i ~ /\]$/) { i++; break }
                    i++
                }
            }
            uri = $i; suite = $(i + 1); components = ""
            if (index(suite, release) != 1) next
            for (j = i + 2; j <= NF; j++) components = components (components == "" ? "" : " ") $j
            printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n%s\n",
                   uri, suite, components, (signed != "" ? "Signed-By: " signed "\n" : "")
        }
    ' "$file"
done
