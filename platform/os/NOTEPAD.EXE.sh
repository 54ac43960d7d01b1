#!/bin/sh
# NOTEPAD.EXE: shows a text file in the desktop's text editor and returns when
# the editor is closed, so the program that started it can wait for it.
# The editor is $VELXFR_TEXT_VIEWER when set (one program, given the file as
# its only argument), else the first of some common editors that is
# installed, else xdg-open (which may return before the editor closes).
file=${1-}
# A name starting with "-" would read as an option to the editor.
case $file in -*) file=./$file ;; esac

if [ -n "${VELXFR_TEXT_VIEWER-}" ]; then
  exec "$VELXFR_TEXT_VIEWER" "$file"
fi
for editor in gnome-text-editor gedit kate kwrite mousepad pluma xed featherpad; do
  command -v "$editor" >/dev/null 2>&1 || continue
  case $editor in
    gnome-text-editor) exec "$editor" --standalone "$file" ;;
    gedit) exec "$editor" --wait "$file" ;;
    kate) exec "$editor" --block "$file" ;;
    *) exec "$editor" "$file" ;;
  esac
done
exec xdg-open "$file"
