# Writes the advance widths of Helvetica's glyphs for the Latin-1 codes into
# a C++ header, read from the font metrics (AFM) of Nimbus Sans, whose
# widths are Helvetica's. The PDF page needs them to centre its caption and
# shrink it to fit; the font itself is not embedded.
#   cmake -DAFM=NimbusSans-Regular.afm -DOUT=helvetica_widths.h -P latin1_widths.cmake

# The glyph names of ISO Latin-1, codes 32 to 126 and 160 to 255 (160 is
# the no-break space, 173 the soft hyphen: they look like a space and a
# hyphen).
set(names
  space exclam quotedbl numbersign dollar percent ampersand quotesingle
  parenleft parenright asterisk plus comma hyphen period slash
  zero one two three four five six seven eight nine
  colon semicolon less equal greater question at
  A B C D E F G H I J K L M N O P Q R S T U V W X Y Z
  bracketleft backslash bracketright asciicircum underscore grave
  a b c d e f g h i j k l m n o p q r s t u v w x y z
  braceleft bar braceright asciitilde)
set(names_high
  space exclamdown cent sterling currency yen brokenbar section
  dieresis copyright ordfeminine guillemotleft logicalnot hyphen registered macron
  degree plusminus twosuperior threesuperior acute mu paragraph periodcentered
  cedilla onesuperior ordmasculine guillemotright onequarter onehalf threequarters questiondown
  Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla
  Egrave Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex Idieresis
  Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis multiply
  Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn germandbls
  agrave aacute acircumflex atilde adieresis aring ae ccedilla
  egrave eacute ecircumflex edieresis igrave iacute icircumflex idieresis
  eth ntilde ograve oacute ocircumflex otilde odieresis divide
  oslash ugrave uacute ucircumflex udieresis yacute thorn ydieresis)

file(STRINGS "${AFM}" metrics REGEX "^C ")
foreach(line IN LISTS metrics)
  if(line MATCHES "WX ([0-9]+) ; N ([A-Za-z0-9_.]+) ;")
    set("width_${CMAKE_MATCH_2}" ${CMAKE_MATCH_1})
  endif()
endforeach()

set(table "")
foreach(code RANGE 0 255)
  set(name "")
  if(code GREATER_EQUAL 32 AND code LESS_EQUAL 126)
    math(EXPR i "${code} - 32")
    list(GET names ${i} name)
  elseif(code GREATER_EQUAL 160)
    math(EXPR i "${code} - 160")
    list(GET names_high ${i} name)
  endif()
  if(name STREQUAL "")
    string(APPEND table " 0,")
  elseif(DEFINED "width_${name}")
    string(APPEND table " ${width_${name}},")
  else()
    message(FATAL_ERROR "${AFM} has no width for the glyph ${name}")
  endif()
  math(EXPR column "${code} % 16")
  if(column EQUAL 15)
    string(APPEND table "\n")
  endif()
endforeach()

get_filename_component(afm_name "${AFM}" NAME)
file(WRITE "${OUT}.tmp"
"// Made at build time from ${afm_name} (Debian's fonts-urw-base35) by
// src/stereo/pages/latin1_widths.cmake.
#pragma once

namespace px::stereo::pages {

// The advance width of each Latin-1 code in Helvetica, in thousandths of
// the font size; 0 for the control codes, which have no glyph.
inline constexpr short HelveticaLatin1Widths[256] = {
${table}};

}  // namespace px::stereo::pages
")
# Only a changed table touches the header, so nothing rebuilds for nothing.
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
