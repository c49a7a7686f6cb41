# Shared by every plot: plain EPS text (noenhanced) so that each tag is one string for psfrag.
set terminal postscript eps noenhanced monochrome dashed "Helvetica" 16 size 4,2.6
set border 3
set tics nomirror out
set grid
# Room below and left of the axis labels: the replacements may come out taller than the tags.
set bmargin 4.5
set lmargin 11
