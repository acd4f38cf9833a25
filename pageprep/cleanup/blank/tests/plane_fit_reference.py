#!/usr/bin/python3
# Reference plane of the trimmed plane fit test: numpy's least-squares
# solution over the inlier samples the test builds (the same formulas).
import numpy as np

xs, ys, vs = [], [], []
for i in range(40):
    x = 10 * (i % 8) + 3
    y = 15 * (i // 8) + 7
    noise = ((i * 37) % 11 - 5) / 10.0
    if i % 10 in (1, 4, 7):
        continue  # outliers
    xs.append(x); ys.append(y); vs.append(0.25 * x - 0.5 * y + 3 + noise)
A = np.column_stack([xs, ys, np.ones(len(xs))])
sol, *_ = np.linalg.lstsq(A, np.array(vs), rcond=None)
print("%.17g %.17g %.17g" % tuple(sol))
