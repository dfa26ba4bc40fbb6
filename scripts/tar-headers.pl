#!/usr/bin/perl
# Reads a tar stream on standard input as the runtime's tar (GNU tar of
# 1998) reads it, and prints "KIND<tab>NAME<tab>DETAIL" for each header
# that tar reads otherwise than today's GNU tar does:
#   pax        a member after a pax extended header (DETAIL: its path)
#   paxglobal  a pax global header
#   prefix     a POSIX ustar name split into prefix and name (DETAIL: the
#              name alone, all that tar reads)
#   type       a type that tar does not know (DETAIL: the type)
#   base256    a number in base-256 (DETAIL: the field)
# GNU's own long names (type L) it reads, as the runtime's tar does. Names
# show as tar --quoting-style=escape shows them: "\\" for a backslash, other
# bytes than printable ASCII as \ooo.
use strict;
use warnings;

binmode STDIN;
$| = 1;

sub shown {
  my ($text) = @_;
  $text =~ s/\0.*//s;
  $text =~ s/\\/\\\\/g;
  $text =~ s/([^\x20-\x7e])/sprintf("\\%03o", ord $1)/ge;
  return $text;
}

# The next COUNT bytes, or undef when the stream ends before them.
sub bytes {
  my ($count) = @_;
  my $got = '';
  while (length $got < $count) {
    my $read = read STDIN, $got, $count - length $got, length $got;
    return undef unless $read;
  }
  return $got;
}

# Reads past the data of a member of SIZE bytes, in whole blocks.
sub skip {
  my ($left) = @_;
  $left = int(($left + 511) / 512) * 512;
  while ($left > 0) {
    my $chunk = $left > 1048576 ? 1048576 : $left;
    defined bytes($chunk) or return 0;
    $left -= $chunk;
  }
  return 1;
}

my @numbers = ([100, 'mode'], [108, 'owner'], [116, 'group'], [124, 'size'], [136, 'time']);
my ($long_name, $pax, $pax_path) = (undef, 0, '');
while (defined(my $header = bytes(512))) {
  last if $header eq "\0" x 512;
  my $type = substr $header, 156, 1;
  $type = '0' if $type eq "\0";
  my $plain = shown(substr $header, 0, 100);
  my $name = defined $long_name ? $long_name : $plain;
  my $base256 = '';
  for my $field (@numbers) {
    if (ord(substr $header, $field->[0], 1) & 0x80) {
      $base256 = $field->[1];
      last;
    }
  }
  if ($base256 ne '') {
    print "base256\t$name\t$base256\n";
    # A size in base-256 leaves no way to the next header.
    last if $base256 eq 'size';
  }
  my $size = (substr $header, 124, 12) =~ /^[\0 ]*([0-7]+)/ ? oct $1 : 0;
  if ($type =~ /^[LKxg]$/) {
    my $data = bytes(int(($size + 511) / 512) * 512);
    last unless defined $data;
    $data = substr $data, 0, $size;
    if ($type eq 'L') {
      $long_name = shown($data);
    } elsif ($type eq 'x') {
      $pax = 1;
      $pax_path = shown($1) if $data =~ /(?:^|\n)\d+ path=([^\n]*)\n/;
    } elsif ($type eq 'g') {
      print "paxglobal\t$plain\t\n";
    }
    next;
  }
  if ($pax) {
    print "pax\t$plain\t$pax_path\n";
  } elsif (substr($header, 257, 8) eq "ustar\0" . '00' && substr($header, 345, 1) ne "\0") {
    print "prefix\t", shown(substr $header, 345, 155), "/$plain\t$plain\n";
  } elsif ($type !~ /^[0-7]$/) {
    print "type\t$name\t$type\n";
  }
  ($long_name, $pax, $pax_path) = (undef, 0, '');
  skip($size) or last;
}
