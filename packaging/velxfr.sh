#!/bin/sh
# Starts XFRMENU in the user's own data folder, where VELXFR.CFG and the logs
# live; the folder is made on the first start, and XFRMENU writes a default
# VELXFR.CFG into it when there is none.
set -eu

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
