#!/usr/bin/env bash
# A VT340-style xterm shows sixel pictures: under Xvfb, the real program's
# view appears at the terminal's top left, pixel for pixel: the white frame
# and the title line where the framebuffer has them, the picture area equal
# to the reference pictures. Nothing names the front-end and DISPLAY is set:
# the program stays in the terminal it was started from, because that
# terminal shows pictures.
# Args: $1 build folder, $2 source folder. Exit 77 = skipped.
pictures_name=xterm
pictures_class=xterm
pictures_background='#FFFFFF'
# Sixel gives colours in percent, so 0xAA comes back as 171 and 0x55 as 84.
pictures_fuzz=2%
pictures_log=
source "$(dirname "$0")/pictures_lib.bash"
command -v xterm >/dev/null || { echo "SKIP: xterm is not installed"; exit 77; }
pictures_start_x

# No window manager: the window sits at 0,0; no border, no inner margin.
# 120 x 40 cells of the default 6 x 13 font = 720 x 520 pixels, enough for
# the 640 x 480 picture.
xterm -ti vt340 -geometry 120x40+0+0 -bw 0 -b 0 \
  -e env -u PARALLAXOR_GRAPHICS -u PARALLAXOR_FRONTEND sh -c "$pictures_program" &
pids+=($!)
pictures_check_views
