#!/bin/sh
# Starts XFRMENU in the user's own data folder, where VELXFR.CFG and the logs
# live; the folder is made on the first start, and XFRMENU copies the site's
# VELXFR.CFG (/etc/velxfr, or $VELXFR_SITE_DIR) or writes a default one into
# it when there is none. `velxfr --help` tells the options.
set -eu

# A relative --import PATH (or --import=PATH) names a file from where the
# command was typed, not from the data folder XFRMENU starts in.
case "${1:-}" in
    --import=?*)
        path=${1#--import=}
        shift
        set -- --import "$path" "$@"
        ;;
esac
case "${1:-}" in
    --import)
        if [ $# -ge 2 ]; then
            path=$2
            case "$path" in
                /*) ;;
                *) path="$PWD/$path" ;;
            esac
            shift 2
            set -- --import "$path" "$@"
        fi
        ;;
esac

data_home=${XDG_DATA_HOME:-}
case "$data_home" in
    /*) ;;
    *) data_home="$HOME/.local/share" ;;  # unset, empty or relative: the default
esac
data="$data_home/velxfr"

if [ ! -d "$data" ]; then
    mkdir -p "$data_home"
    mkdir -m 700 "$data"
fi
cd "$data"
exec @VELXFR_INSTALL_DIR@/XFRMENU "$@"
