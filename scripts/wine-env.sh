# Sourced by the scripts that run the win32 build under Wine: the project's prefix, and its
# set-up at first use. ROOT is the repository; WINE_KIND is win32 (the default: a 32-bit prefix,
# build/wineprefix) or win64 (a 64-bit prefix, build/wineprefix64, where the 32-bit executables run
# under WoW64 as a 32-bit host does on 64-bit Windows). WINEPREFIX, when set, names another prefix.
WINE_KIND=${WINE_KIND:-win32}
case "$WINE_KIND" in
win32) WINEPREFIX=${WINEPREFIX:-$ROOT/build/wineprefix} ;;
win64) WINEPREFIX=${WINEPREFIX:-$ROOT/build/wineprefix64} ;;
*) echo "$(basename "$0"): WINE_KIND is win32 or win64, not '$WINE_KIND'" >&2; exit 2 ;;
esac
WINEARCH=$WINE_KIND
WINEDEBUG=${WINEDEBUG:--all}
export WINE_KIND WINEPREFIX WINEARCH WINEDEBUG

# Inside an X display: makes the prefix once, with a virtual desktop (without a window manager
# Wine waits about two seconds whenever a shown window is hidden or destroyed: the dialog fuzz
# takes 114 s without it instead of 19 s), one set-up at a time.
wine_prepare() {
    [ -f "$WINEPREFIX/.tessaron-desktop" ] && return 0
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.tessaron-desktop" ]; then
            if [ -f "$WINEPREFIX/system.reg" ] && ! grep -q "^#arch=$WINE_KIND" "$WINEPREFIX/system.reg"; then
                echo "$(basename "$0"): $WINEPREFIX is not a $WINE_KIND prefix; remove it to have it made again" >&2
                exit 2
            fi
            wineboot -i >/dev/null 2>&1 </dev/null || true
            wine reg add "HKCU\\Software\\Wine\\Explorer" /v Desktop /d Default /f >/dev/null 2>&1 </dev/null
            wine reg add "HKCU\\Software\\Wine\\Explorer\\Desktops" /v Default /d 1024x768 /f >/dev/null 2>&1 </dev/null
            wineserver -w
            : >"$WINEPREFIX/.tessaron-desktop"
        fi
    ) 9>"$WINEPREFIX.lock"
}
