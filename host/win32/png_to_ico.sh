#!/usr/bin/env bash
# Wraps a 256 × 256 PNG in a one-image .ico (PNG-compressed icons are what
# Windows uses at that size): header, one directory entry, the PNG.
set -euo pipefail
png=$1
ico=$2
size=$(stat -c %s "$png")
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
{
  printf '\x00\x00\x01\x00\x01\x00'             # reserved, type 1 (icon), one image
  printf '\x00\x00\x00\x00\x01\x00\x20\x00'     # 256 × 256 (stored as 0), no palette, 1 plane, 32 bpp
  le32 "$size"                                  # bytes of image data
  le32 22                                       # offset of the image: after header and entry
  cat "$png"
} > "$ico.tmp"
mv "$ico.tmp" "$ico"
