#!/usr/bin/env bash
# kitty shows pictures in its own graphics protocol: under Xvfb, the real
# program's view appears at the terminal's top left, pixel for pixel: the
# white frame and the title line where the framebuffer has them, the picture
# area equal to the reference pictures. kitty needs OpenGL 3.3; where it
# cannot start, this is skipped.
# Args: $1 build folder, $2 source folder. Exit 77 = skipped.
pictures_name=kitty
pictures_class=kitty
pictures_background='#000000'
pictures_fuzz=0  # PNG carries the VGA colours as they are
source "$(dirname "$0")/pictures_lib.bash"
pictures_log=$work/kitty.log
command -v kitty >/dev/null || { echo "SKIP: kitty is not installed"; exit 77; }
pictures_start_x

# Can kitty start here at all? (It needs OpenGL; Xvfb offers it only in
# software, and not everywhere.)
kitty --config NONE sh -c "echo up > '$work/kitty-up'" >"$work/kitty.log" 2>&1 &
probe=$!
pids+=($probe)
for _ in $(seq 100); do [ -s "$work/kitty-up" ] && break; sleep 0.1; done
if [ ! -s "$work/kitty-up" ]; then
  echo "SKIP: kitty cannot start under Xvfb here:"
  tail -n 5 "$work/kitty.log"
  exit 77
fi
# That window closes by itself; wait, so that only the real one is found.
for _ in $(seq 100); do kill -0 "$probe" 2>/dev/null || break; sleep 0.1; done

# No window manager: the window sits at 0,0; no padding, and the cell grid
# at the top left instead of centred. 720 x 540 pixels hold the picture.
kitty --config NONE -o initial_window_width=720 -o initial_window_height=540 \
  -o window_padding_width=0 -o placement_strategy=top-left -o remember_window_size=no \
  env -u PARALLAXOR_GRAPHICS PARALLAXOR_FRONTEND=terminal sh -c "$pictures_program" >>"$work/kitty.log" 2>&1 &
pids+=($!)
pictures_check_views
