# Reads a tar stream as "od -An -v -tx1 -w512" prints it, one 512-byte
# block a line, as the runtime's tar (GNU tar of 1998) reads it, and prints
# "KIND<tab>NAME<tab>DETAIL" for each header that tar reads otherwise than
# today's GNU tar: a pax extended header (pax, with its path; paxglobal),
# a POSIX ustar name split into prefix and name (prefix, with the name
# alone), a type it does not know (type) and a number in base-256 (base256,
# with the field). GNU long names (type L) it reads, as the runtime's tar
# does; names show as tar --quoting-style=escape shows them, other bytes
# than printable ASCII as \ooo.
BEGIN {
  for (i = 0; i < 256; i++) {
    value[sprintf("%02x", i)] = i
    if (i >= 32 && i < 127) shown[sprintf("%02x", i)] = sprintf("%c", i)
    else shown[sprintf("%02x", i)] = sprintf("\\%03o", i)
  }
  shown["5c"] = "\\\\"
  next_header = 1
  OFS = "\t"
}
function text(from, to,   s, i) {
  s = ""
  for (i = from; i <= to && $i != "00"; i++) s = s shown[$i]
  return s
}
function octal(from, to,   n, i, c) {
  n = 0
  for (i = from; i <= to; i++) {
    c = value[$i]
    if (c >= 48 && c <= 55) n = n * 8 + c - 48
  }
  return n
}
NR < next_header {
  if (NR <= data_end) data = data text(1, 512)
  if (NR == data_end) {
    if (data_type == "L") long_name = data
    else if (data_type == "x") {
      pax = 1
      if (match(data, /[0-9]+ path=[^\\]*/)) pax_path = substr(data, RSTART, RLENGTH)
      sub(/^[0-9]+ path=/, "", pax_path)
    } else if (data_type == "g") pax_global = 1
  }
  next
}
{
  if ($0 ~ /^( 00)+ *$/) exit
  type = shown[$157]
  if ($157 == "00") type = "0"
  name = long_name != "" ? long_name : text(1, 100)
  # Numbers in base-256 (a first byte with its top bit set) are newer than
  # 1998's tar, which reads octal digits only.
  for (f = 0; f < 5; f++) {
    start = f == 0 ? 101 : f == 1 ? 109 : f == 2 ? 117 : f == 3 ? 125 : 137
    if (value[$start] >= 128) {
      print "base256", name, f == 0 ? "mode" : f == 1 ? "owner" : f == 2 ? "group" : f == 3 ? "size" : "time"
      break
    }
  }
  size = octal(125, 136)
  if (value[$125] >= 128) size = 0
  next_header = NR + 1 + int((size + 511) / 512)
  if (type == "L" || type == "x" || type == "g" || type == "K") {
    data_type = type
    data = ""
    data_end = NR + int((size + 511) / 512)
    if (type == "g") print "paxglobal", name, ""
    next
  }
  if (pax) print "pax", name, pax_path
  else if (text(258, 263) == "ustar" && $263 == "00" && $346 != "00")
    print "prefix", text(346, 500) "/" text(1, 100), text(1, 100)
  else if (type !~ /^[0-7]$/) print "type", name, type
  pax = 0
  pax_path = ""
  long_name = ""
}
