# Sourced by the Qt build for Windows (scripts/windows/qt.sh): the parts of Qt's base module
# that neither program nor their tests use, turned off so that they are not compiled: that
# takes a good part off the time Qt's build takes. (The party sheet's export and import take
# the file dialog, with the file system model, the proxy model and the splitter it is built
# of.) The build adds what its platform needs on top, and takes back with qt_keep_features
# what its platform's plugins need in that Qt version.
# shellcheck disable=SC2034
QT_UNUSED_FEATURES=(
    # Widgets nothing here shows, with their dialogs.
    -no-feature-graphicsview -no-feature-calendarwidget -no-feature-datetimeedit
    -no-feature-mdiarea -no-feature-dockwidget -no-feature-toolbox
    -no-feature-textbrowser -no-feature-keysequenceedit -no-feature-dial
    -no-feature-lcdnumber -no-feature-splashscreen -no-feature-commandlinkbutton
    -no-feature-syntaxhighlighter -no-feature-wizard -no-feature-errormessage
    -no-feature-progressdialog -no-feature-colordialog -no-feature-fontdialog
    -no-feature-undoview -no-feature-scroller
    -no-feature-style-stylesheet -no-feature-systemtrayicon
    # Document and image formats, and the models behind views the program has none of.
    -no-feature-textodfwriter -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
    -no-feature-pdf -no-feature-movie -no-feature-gif -no-feature-imageformat_ppm
    -no-feature-imageformat_xbm -no-feature-picture -no-feature-undocommand
    -no-feature-stringlistmodel
    # Core classes for other kinds of program.
    -no-feature-mimetype -no-feature-timezone -no-feature-xmlstream -no-feature-sharedmemory
    -no-feature-systemsemaphore -no-feature-process -no-feature-filesystemwatcher
)

# Takes -no-feature-FEATURE out of the list for each FEATURE, so that Qt builds it after all. A
# name the list lacks is an error: a misspelt one would keep nothing.
qt_keep_features() {
    local feature entry kept
    for feature; do
        kept=()
        for entry in "${QT_UNUSED_FEATURES[@]}"; do
            [ "$entry" = "-no-feature-$feature" ] || kept+=("$entry")
        done
        [ "${#kept[@]}" -lt "${#QT_UNUSED_FEATURES[@]}" ] || {
            echo "qt_keep_features: $feature is not among the parts of Qt left out" >&2
            return 1
        }
        QT_UNUSED_FEATURES=("${kept[@]}")
    done
}
