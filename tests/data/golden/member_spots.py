#!/usr/bin/env python3
# Members' home spots and wandering spots, computed from the written rules alone (no code of the program): the
# FNV-1a 64 hash from the salt, one SplitMix64 step, every draw and product rounded to float32. Visibility is not
# recomputed here; a table row names the attempt that the program's own visibility test accepts (the first, unless
# the row says otherwise), and each row lists the candidates of every attempt for checking by eye.
# Run: python3 member_spots.py 3ed0b64f   (the widest pasture camera's tanHalfFovX as float32 bits)
import struct, math
M=(1<<64)-1
def f32(x): return struct.unpack('<f',struct.pack('<f',x))[0]
def bits(x): return struct.pack('>f',x).hex()
def fromhex(h): return struct.unpack('>f',bytes.fromhex(h))[0]
class SM:
    def __init__(s,seed): s.state=seed&M
    def next(s):
        s.state=(s.state+0x9E3779B97F4A7C15)&M
        z=s.state
        z=((z^(z>>30))*0xBF58476D1CE4E5B9)&M
        z=((z^(z>>27))*0x94D049BB133111EB)&M
        return z^(z>>31)
    def unit(s): return f32((s.next()>>40)*2.0**-24)
    def range(s,lo,hi):
        lo=f32(lo); hi=f32(hi); d=f32(hi-lo); u=s.unit(); return f32(lo+f32(d*u))
def h(text,salt):
    x=((salt*0x100000001b3)&M)^0xcbf29ce484222325
    for b in text.encode():
        x=((x^b)*0x100000001b3)&M
    return SM(x).next()
import sys
T=fromhex(sys.argv[1])
TURN=fromhex('40c90fda')  # twice pi rounded toward zero
def homes(id,away):
    g=SM(h(id,2 if away else 1)); out=[]
    for _ in range(16):
        d=g.range(26,38) if away else g.range(13.5,19.5)
        u=g.range(0.24,0.76)
        out.append((f32(d*f32(f32(f32(2*u)-1)*T)), f32(-d)))
    return out
def spots(id,away,index,home,turn=TURN):
    g=SM(h(id,2*index+(1 if away else 0)))
    R=4.0 if away else (0.72 if id in('daisy','iris') else 2.6)
    R=f32(R); out=[]
    for _ in range(6):
        th=g.range(0,turn); s=g.range(0.35,1)
        c=f32(math.cos(th)); sn=f32(math.sin(th))
        # home + (cos, 0.8 sin) * R * s, each step in float
        vx=f32(f32(c*R)*s); vy=f32(f32(f32(f32(0.8)*sn)*R)*s)
        out.append((f32(home[0]+vx), f32(home[1]+vy)))
    return out
key=lambda p:(bits(p[0]),bits(p[1]))
for id,away in [('ann',0),('p-0123456789ab',1),('用户',0)]:
    print(id,away,'home candidates',[key(p) for p in homes(id,away)[:3]])
for id,away,home in [('daisy',0,(fromhex('bfa8f5c3'),fromhex('c16ccccd'))),('ann',0,homes('ann',0)[0]),
                     ('p-0123456789ab',1,homes('p-0123456789ab',1)[0])]:
    for i in range(4):
        print(id,away,i,'spot candidates',[key(p) for p in spots(id,away,i,home)])
