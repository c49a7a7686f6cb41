# Nyquist curve of the open loop L(s) = 2/(s (s + 1)(s/4 + 1)), positive frequencies.
load 'common.gp'
set output 'nyquist.eps'
set parametric
set trange [0.4:40]
set samples 800
set xrange [-2.6:0.6]
set yrange [-3:1]
set xlabel 'XLAB'
set ylabel 'YLAB'
set key off
set label 'CRIT' at -1.9, 0.35
# L(jw) = 2 / (jw (1 + jw)(1 + jw/4)) split into real and imaginary parts.
re(w) = -2 * 1.25 * w / (w * ((1 - w**2 / 4)**2 + (1.25 * w)**2))
im(w) = -2 * (1 - w**2 / 4) / (w * ((1 - w**2 / 4)**2 + (1.25 * w)**2))
plot re(t), im(t) lw 2, -1, 0 with points pt 7 ps 1.5
