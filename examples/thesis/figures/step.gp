# Closed-loop step response of the second-order loop, damping ratio 0.3.
load 'common.gp'
set output 'step.eps'
set xrange [0:20]
set yrange [0:1.6]
set xlabel 'XLAB'
set ylabel 'YLAB'
set key off
z = 0.3
wd = sqrt(1 - z**2)
y(t) = 1 - exp(-z * t) * (cos(wd * t) + z / wd * sin(wd * t))
set label 'PEAK' at 4.2, 1.45
set samples 400
plot y(x) lw 2, 1 lt 0
