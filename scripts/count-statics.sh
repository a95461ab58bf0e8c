#!/bin/sh
# Lists the mutable statics in src, for keeping their number down: static
# locals and members, and variables defined at namespace scope (column 0),
# that are not const, constexpr, std::once_flag or extern. A `const` inside
# template arguments (std::atomic<const T*>) does not make the variable
# constant. A text heuristic: it reads the sources, it does not compile them.
#   scripts/count-statics.sh [ROOT]   (prints them; wc -l counts them)
cd "${1:-.}"
{
grep -rnE '\bstatic\b' src --include=*.cpp --include=*.h \
  | grep -vE 'static_cast|static_assert|^\S+:\s*//' \
  | grep -vE 'static\s+(inline\s+)?[A-Za-z_:<>*&, ]+\s+\*?[A-Za-z_][A-Za-z0-9_]*\s*\('
grep -rnE '^[A-Za-z_][A-Za-z0-9_:<>, *&]*\s+[A-Za-z_][A-Za-z0-9_]*(\s*\{.*\}|\s*=[^=(][^;]*|\s*\([^)]*\))?;' src --include=*.cpp \
  | grep -vE 'once_flag|extern|^\S+:(using|typedef|return|namespace|class|struct|enum|friend|template)' \
  | grep -vE '^\S+:[A-Za-z_:<>, *&]+\s+[A-Za-z_][A-Za-z0-9_:]*\([^)]*\)\s*(const)?\s*;'
} | perl -ne '
    my ($where, $code) = /^(\S+?:\d+:)(.*)$/ or next;
    my $outer = $code;
    1 while $outer =~ s/<[^<>]*>//;
    print unless $outer =~ /\bconst\b|\bconstexpr\b|once_flag/;' \
  | sort -u
