#!/usr/bin/env python3
# Wire vectors another client must reproduce, computed from the written rules with Python's standard library only
# (hashlib, hmac, struct): HKDF-SHA256 (RFC 5869), ChaCha20-Poly1305 written out from RFC 8439 below, and the flock
# state's byte form packed field by field. No code of the program is used.
import base64, hashlib, hmac, struct

SALT = b"fernlow-wire-v01"

def hkdf(ikm, salt, info, length):
    prk = hmac.new(salt, ikm, hashlib.sha256).digest()
    out, block = b"", b""
    for i in range(1, -(-length // 32) + 1):
        block = hmac.new(prk, block + info + bytes([i]), hashlib.sha256).digest()
        out += block
    return out[:length]

def rotl(v, c): return ((v << c) & 0xFFFFFFFF) | (v >> (32 - c))

def quarter(s, a, b, c, d):
    s[a] = (s[a] + s[b]) & 0xFFFFFFFF; s[d] = rotl(s[d] ^ s[a], 16)
    s[c] = (s[c] + s[d]) & 0xFFFFFFFF; s[b] = rotl(s[b] ^ s[c], 12)
    s[a] = (s[a] + s[b]) & 0xFFFFFFFF; s[d] = rotl(s[d] ^ s[a], 8)
    s[c] = (s[c] + s[d]) & 0xFFFFFFFF; s[b] = rotl(s[b] ^ s[c], 7)

def chacha_block(key, counter, nonce):
    state = [0x61707865, 0x3320646e, 0x79622d32, 0x6b206574] + list(struct.unpack("<8I", key)) + [counter] + \
            list(struct.unpack("<3I", nonce))
    s = state[:]
    for _ in range(10):
        quarter(s, 0, 4, 8, 12); quarter(s, 1, 5, 9, 13); quarter(s, 2, 6, 10, 14); quarter(s, 3, 7, 11, 15)
        quarter(s, 0, 5, 10, 15); quarter(s, 1, 6, 11, 12); quarter(s, 2, 7, 8, 13); quarter(s, 3, 4, 9, 14)
    return struct.pack("<16I", *[(x + y) & 0xFFFFFFFF for x, y in zip(s, state)])

def chacha(key, counter, nonce, data):
    out = bytearray()
    for i in range(0, len(data), 64):
        ks = chacha_block(key, counter + i // 64, nonce)
        out += bytes(a ^ b for a, b in zip(data[i:i + 64], ks))
    return bytes(out)

def poly1305(key, msg):
    r = int.from_bytes(key[:16], "little") & 0x0ffffffc0ffffffc0ffffffc0fffffff
    s = int.from_bytes(key[16:], "little")
    acc, p = 0, (1 << 130) - 5
    for i in range(0, len(msg), 16):
        n = int.from_bytes(msg[i:i + 16] + b"\x01", "little")
        acc = (acc + n) * r % p
    return ((acc + s) & ((1 << 128) - 1)).to_bytes(16, "little")

def seal(key, nonce, plaintext, aad=b""):
    otk = chacha_block(key, 0, nonce)[:32]
    ct = chacha(key, 1, nonce, plaintext)
    pad = lambda b: b + b"\x00" * (-len(b) % 16)
    mac = pad(aad) + pad(ct) + struct.pack("<QQ", len(aad), len(ct))
    return ct + poly1305(otk, mac)

# RFC 8439 section 2.8.2, to show the cipher above is the real one.
rfc_key = bytes(range(0x80, 0xA0))
rfc_nonce = bytes.fromhex("070000004041424344454647")
rfc_aad = bytes.fromhex("50515253c0c1c2c3c4c5c6c7")
rfc_text = b"Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would be it."
assert seal(rfc_key, rfc_nonce, rfc_text, rfc_aad)[-16:].hex() == "1ae10b594f09e26a7e902ecbd0600691"

secret = "circle/E621E1F8-C36C-4C5A-93FC-0C247A3E6E5F"
key = hkdf(secret.encode(), SALT, b"body", 32)
room = hkdf(secret.encode(), SALT, b"room", 32).hex()
print("secret", secret)
print("room", room)
print("key", key.hex())
nonce = bytes.fromhex("000102030405060708090a0b")
plaintext = b'{"circle":{"kind":"left","by":"p-0123456789ab"}}'
frame = base64.b64encode(nonce + seal(key, nonce, plaintext)).decode()
print("plaintext", plaintext.decode())
print("frame", frame)

def flock(generation, landscape, theme, entries):
    out = b"FL" + bytes([1]) + struct.pack("<QQB", generation, landscape, theme)
    for key_, stamp, mood, point in sorted(entries, key=lambda e: e[0]):
        if point is None:
            out += struct.pack("<BQB", key_, stamp, mood)
        else:
            # Halves away from zero.
            r = lambda v: int(abs(v) * 100 + 0.5) * (1 if v >= 0 else -1)
            out += struct.pack("<BQhhQB", 0xFF, key_, r(point[0]), r(point[1]), stamp, mood)
    return out

state = flock(0x1_0000_0003, 0x2_0000_0003, 2,
              [(7, 0x3_0000_0009, 2, None), (0, 0x4_0000_0003, 255, None),
               (0x5_0000_0003, 0x5_0000_0003, 0, (12.5, -30.25)), (0x6_0000_0009, 0x7_0000_0003, 4, (-1.23, -6.5))])
print("flock", state.hex())
