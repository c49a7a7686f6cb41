# Magnitude of the plant G(s) = 1/(s^2 + 2 zeta s + 1) for two damping ratios.
load 'common.gp'
set output 'bode.eps'
set logscale x
set format x '%g'
set xrange [0.1:10]
set yrange [-55:15]
set xlabel 'XLAB'
set ylabel 'YLAB'
set key bottom left Left reverse spacing 1.7
mag(w, z) = -10 * log10((1 - w**2)**2 + (2 * z * w)**2)
set samples 400
plot mag(x, 0.2) title 'KEYA' lw 2, mag(x, 0.7) title 'KEYB' lw 2 dt 2
