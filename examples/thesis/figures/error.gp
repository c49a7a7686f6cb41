# Tracking error e = r - y of the same step response.
load 'common.gp'
set output 'error.eps'
set xrange [0:20]
set yrange [-0.6:1]
set xlabel 'XLAB'
set ylabel 'YLAB'
set key off
z = 0.3
wd = sqrt(1 - z**2)
e(t) = exp(-z * t) * (cos(wd * t) + z / wd * sin(wd * t))
set samples 400
plot e(x) lw 2, 0 lt 0
