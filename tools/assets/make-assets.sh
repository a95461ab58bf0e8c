#!/bin/sh
# Draws the pictures of the window's skin into assets/skin/ with ImageMagick.
# The PNGs are checked in; run this again after changing a picture here.
set -eu
out="$(cd "$(dirname "$0")/../.." && pwd)/assets/skin"
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
mkdir -p "$out"
im() { convert "$@"; }
# Strip dates and names so a rerun gives the same bytes.
save() { im "$@" -strip -define png:exclude-chunks=date,time "PNG32:$out/$name.png"; }

# Background: deep navy, a darker column under the page headers, a faint
# diagonal texture and a gold hairline under the title area.
name=background save -size 1024x744 gradient:'#141c2c'-'#0a0e16' \
  \( -size 1024x744 pattern:left30 -negate -fill '#ffffff' -colorize 0 -alpha set -channel A -evaluate set 3% +channel \) -compose over -composite \
  -fill '#0b0f18' -draw "rectangle 0,113 169,744" \
  -fill '#1f2a3f' -draw "rectangle 169,113 169,744" \
  \( -size 1024x2 gradient:'#f0c86e'-'#0a0e16' -rotate 90 -resize 1024x1! \) -geometry +0+112 -compose over -composite \
  -fill '#1b2436' -draw "rectangle 0,0 1024,1"

# Logo: a gold ring with the product's mark, and its name below.
name=logo save -size 163x108 xc:none \
  -fill none -stroke '#f0c86e' -strokewidth 3 -draw "circle 34,54 34,26" \
  -stroke '#3a8ec8' -strokewidth 2 -draw "circle 34,54 34,32" \
  -stroke none -fill '#f0c86e' -font "$font" -pointsize 26 -gravity northwest -annotate +21+36 '蔓' \
  -fill '#f0c86e' -pointsize 24 -annotate +72+28 '蔓果' \
  -fill '#8fb8e0' -pointsize 12 -annotate +72+62 'LOL 换肤助手'

button_glyph() {  # $1 name, $2 draw commands, $3 hover colour
  name=$1 save -size 24x24 xc:none -fill '#1c2538' -stroke '#34445f' -draw "roundrectangle 0,0 23,23 5,5" \
    -stroke '#dce3ee' -strokewidth 2 -fill none -draw "$2"
}
button_glyph btn_menu "line 7,8 17,8 line 7,12 17,12 line 7,16 17,16"
button_glyph btn_min "line 7,15 17,15"
name=btn_close save -size 24x24 xc:none -fill '#5a1e24' -stroke '#8a3038' -draw "roundrectangle 0,0 23,23 5,5" \
  -stroke '#ffe0e0' -strokewidth 2 -draw "line 8,8 16,16 line 16,8 8,16"

# The current page's header: a glow fading to the right, a gold edge at the left.
name=tab_active save -size 168x45 gradient:'#2a4a78'-'#0b0f18' -rotate -90 -resize 168x45! \
  -fill '#f0c86e' -draw "rectangle 0,0 2,44" -alpha set -channel A -evaluate set 92% +channel

# Button faces, stretched to each button.
name=filter save -size 48x32 xc:none -fill '#243049' -stroke '#3e5478' -draw "roundrectangle 0,0 47,31 5,5" \
  \( -size 46x14 gradient:'#ffffff22'-'#ffffff00' \) -geometry +1+1 -compose over -composite
name=button save -size 136x32 xc:none -fill '#2b5d8f' -stroke '#4f8fca' -draw "roundrectangle 0,0 135,31 6,6" \
  \( -size 134x14 gradient:'#ffffff30'-'#ffffff00' \) -geometry +1+1 -compose over -composite

# Search: a magnifier on the edit box's right end.
name=search save -size 26x26 xc:none -stroke '#8fb8e0' -strokewidth 2 -fill none -draw "circle 11,11 11,4" \
  -draw "line 16,16 21,21"

# Clear-all: a warm button with its caption drawn in.
name=clear_all save -size 120x34 xc:none -fill '#8a3a20' -stroke '#d07040' -draw "roundrectangle 0,0 119,33 6,6" \
  \( -size 118x15 gradient:'#ffffff30'-'#ffffff00' \) -geometry +1+1 -compose over -composite \
  -stroke none -fill '#fff1e0' -font "$font" -pointsize 14 -gravity center -annotate +0+0 '清除所有皮肤'

# The skin panel's slide tab and the backdrop of its left column.
name=slide_tab save -size 36x63 xc:none -fill '#1f3a5c' -stroke '#3a8ec8' -draw "roundrectangle 0,0 40,62 8,8" \
  -stroke '#f0c86e' -strokewidth 3 -fill none -draw "polyline 13,20 22,31 13,42"
name=panel_backdrop save -size 248x495 gradient:'#1a2438'-'#0e131e'

# The banners shown until the advertisements arrive.
banner() {  # $1 name, $2 size, $3 from, $4 to, $5 text, $6 size of text
  name=$1 save -size "$2" gradient:"$3"-"$4" -rotate 0 \
    \( -size "$2" pattern:hs_fdiagonal -negate -alpha set -channel A -evaluate set 4% +channel \) -compose over -composite \
    -fill '#f0c86e' -font "$font" -pointsize "$6" -gravity center -annotate +0+0 "$5"
}
banner banner_top 847x64 '#1f3352' '#121a2a' '英雄联盟 · 皮肤随心换' 26
banner banner_main 504x250 '#233a5e' '#0f1522' '海量英雄皮肤  一键应用' 30
banner banner_left 340x64 '#2a2448' '#131a2a' '一键还原 · 安全无忧' 20
banner banner_right 503x64 '#1d3a44' '#111a26' '预览皮肤 · 满意再用' 20

# The program's icon: the logo's ring and mark on a dark rounded square, drawn
# at 256 px and scaled down for 48, 32 and 16, where the logo's name would
# not read. Written beside the skin, as assets/skinhelper.ico.
icon="$out/../skinhelper.ico"
im -size 256x256 xc:none -fill '#0e1422' -stroke '#1f2a3f' -strokewidth 4 -draw "roundrectangle 4,4 251,251 44,44" \
  -fill none -stroke '#f0c86e' -strokewidth 16 -draw "circle 128,128 128,30" \
  -stroke '#3a8ec8' -strokewidth 10 -draw "circle 128,128 128,52" \
  -stroke none -fill '#f0c86e' -font "$font" -pointsize 120 -gravity center -annotate +0+4 '蔓' \
  -strip -define png:exclude-chunks=date,time "PNG32:$out/../icon-256.png"
im "$out/../icon-256.png" \( -clone 0 -resize 48x48 \) \( -clone 0 -resize 32x32 \) \
  \( -clone 0 -resize 16x16 -unsharp 0x0.6 \) "$icon"
rm -f "$out/../icon-256.png"
echo "pictures written to $out, the icon to $icon"
