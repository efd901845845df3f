#!/usr/bin/env python3
# The first eight paths of a shared flock laid out from the written rules alone: the member hash (FNV-1a 64 from the
# salt, one SplitMix64 step) of the decimal key under the room's seed XOR generation, the draws in float32, the
# lateral fraction, the special sheep, the clearance search with its early stop, the variation, the lambs and the
# radius. Two things come from outside: the lens's tanHalfFovY and, per sheep, which of its 24 candidates pass the
# visibility test (the program's camera and ground, tested on their own); both are given below.
import math, struct
M = (1 << 64) - 1
def f32(x): return struct.unpack('<f', struct.pack('<f', x))[0]
def bits(x): return struct.pack('>f', x).hex()
def fromhex(h): return struct.unpack('>f', bytes.fromhex(h))[0]
class SM:
    def __init__(s, seed): s.state = seed & M
    def next(s):
        s.state = (s.state + 0x9E3779B97F4A7C15) & M
        z = s.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M
        return z ^ (z >> 31)
    def unit(s): return f32((s.next() >> 40) * 2.0 ** -24)
    def range(s, lo, hi):
        lo, hi = f32(lo), f32(hi)
        return f32(lo + f32(f32(hi - lo) * s.unit()))
def h(text, salt):
    x = ((salt * 0x100000001b3) & M) ^ 0xcbf29ce484222325
    for b in text.encode():
        x = ((x ^ b) * 0x100000001b3) & M
    return SM(x).next()

ROOM = "cafe"
SEED = h(ROOM, 7627120)   # the room's seed; generation 0
T = fromhex("3e9c88bb")   # the standard theme's scene camera at aspect 1
USABLE = ["000101110100011011101101", "001001111011011010101101", "001101111100101111101001",
          "111101011011111110111111", "010100100000000001010000", "111110111111111111001111",
          "101000000000000110100000", "111111111111111111111111"]

def dist(p, q):
    return f32(math.sqrt(f32(f32(f32(p[0] - q[0]) ** 2) + f32(f32(p[1] - q[1]) ** 2))))

print("seed", hex(SEED))
homes = []
for e in range(8):
    seed = h(str(e), SEED ^ 0)
    g = SM(seed)
    a = g.range(0.1, 0.7)
    mag = f32(f32(a + e) / 28)
    m = -mag if e % 2 == 0 else mag
    special = abs(m) > f32(0.4) and (e % 7 == 0 or e % 9 == 4)
    best, clearance = None, -1.0
    for i in range(24):
        d = g.range(13.2, 17.3) if special and i < 8 else g.range(18, 53)
        c = (f32(f32(f32(m * 2) * T) * d), f32(-d))
        if USABLE[e][i] != '1':
            continue
        if e == 0:
            best, clearance = c, f32(2.72)
            break
        nearest = f32(8)
        for other in homes:
            nearest = min(nearest, dist(c, other))
        if best is None or nearest > clearance:
            best, clearance = c, nearest
        if nearest > f32(3.1):
            break
    if best is None:
        home, clearance = (f32(f32(f32(m * 2) * T) * 21), f32(-21)), -1.0
    else:
        home = best
        if e != 0:
            clearance = f32(clearance * f32(0.34))
    variation = g.unit()
    lamb = e == 3 or e == 12 or e % 13 == 8
    radius = min(max(clearance, f32(0.25)), f32(1.22))
    homes.append(home)
    print(e, bits(home[0]), bits(home[1]), format(seed, '016x'), bits(variation), int(lamb), bits(radius))
