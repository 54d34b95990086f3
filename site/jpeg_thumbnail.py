"""Preview pictures for the demo video site: a small drawing per video, encoded as a baseline JPEG.

The drawing depends only on the video id and the title, so the same video always gets the same picture.
The encoder writes plain baseline JPEG (JFIF, 8-bit, three components without subsampling, the standard
Huffman tables), which every JPEG decoder reads.
"""

import hashlib
import math
import unicodedata

WIDTH = 120
HEIGHT = 90

# ------------------------------------------------------------------------------------------------------------
# Drawing

# 5 x 7 glyphs, one text row per pixel row, "#" set.
_FONT = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "J": ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
}


def _hsv(h, s, v):
    """Hue in degrees, saturation and value in 0..1 -> (r, g, b) in 0..255."""
    h = (h % 360) / 60.0
    i = int(h)
    f = h - i
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i % 6]
    return (round(r * 255), round(g * 255), round(b * 255))


def picture_colours(video_id):
    """The two main colours of a video's picture (also used by its player page)."""
    digest = hashlib.sha256(video_id.encode("utf-8")).digest()
    hue = (digest[0] * 256 + digest[1]) * 360 / 65536
    return _hsv(hue, 0.55, 0.95), _hsv(hue + 35, 0.75, 0.55)


def initials(title, count=2):
    """Up to `count` letters or digits from the title that the picture font can draw (accents dropped)."""
    plain = unicodedata.normalize("NFKD", title or "").upper()
    return "".join(ch for ch in plain if ch in _FONT)[:count]


def draw_picture(video_id, title):
    """The picture of a video as rows of (r, g, b) tuples, HEIGHT rows of WIDTH pixels."""
    digest = hashlib.sha256(video_id.encode("utf-8")).digest()
    top, bottom = picture_colours(video_id)
    rows = []
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        colour = tuple(round(top[c] * (1 - t) + bottom[c] * t) for c in range(3))
        rows.append([colour] * WIDTH)

    def put(x, y, colour):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            rows[y][x] = colour

    # A sun or moon somewhere in the upper part.
    sun = _hsv(digest[2] * 360 / 256, 0.35, 1.0)
    cx, cy, radius = 12 + digest[3] % 96, 10 + digest[4] % 30, 9 + digest[5] % 8
    for y in range(cy - radius, cy + radius + 1):
        for x in range(cx - radius, cx + radius + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                put(x, y, sun)

    # Rolling hills along the bottom.
    hill = _hsv(digest[6] * 360 / 256, 0.6, 0.45)
    phase, amplitude = digest[7] / 40.0, 4 + digest[8] % 6
    for x in range(WIDTH):
        ground = 70 + round(amplitude * math.sin(x / 14.0 + phase))
        for y in range(ground, HEIGHT):
            put(x, y, hill)

    # A play sign in the middle: a dark disc with a white triangle.
    for y in range(45 - 17, 45 + 18):
        for x in range(60 - 17, 60 + 18):
            if (x - 60) ** 2 + (y - 45) ** 2 <= 17 * 17:
                put(x, y, (40, 40, 48))
    for y in range(45 - 10, 45 + 11):
        half = (10 - abs(y - 45)) * 14 // 10
        for x in range(54, 54 + half + 1):
            put(x, y, (255, 255, 255))

    # The title's first letters, three times the font size, with a shadow.
    for index, ch in enumerate(initials(title)):
        glyph = _FONT[ch]
        left = 4 + index * 18
        for gy, line in enumerate(glyph):
            for gx, mark in enumerate(line):
                if mark != "#":
                    continue
                for dy in range(3):
                    for dx in range(3):
                        put(left + gx * 3 + dx + 1, 66 + gy * 3 + dy + 1, (0, 0, 0))
                        put(left + gx * 3 + dx, 66 + gy * 3 + dy, (255, 255, 255))
    return rows


# ------------------------------------------------------------------------------------------------------------
# Baseline JPEG encoder

_ZIGZAG = [
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
]  # fmt: skip

_LUMINANCE_QUANT = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
]  # fmt: skip

_CHROMINANCE_QUANT = [
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
] + [99] * 32  # fmt: skip

# Huffman tables: code counts per length 1..16, then the symbols in code order.
_DC_LUMINANCE = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
_DC_CHROMINANCE = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
_AC_LUMINANCE = (
    [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D],
    [
        0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
        0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0,
        0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28,
        0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
        0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
        0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
        0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
        0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5,
        0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2,
        0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
        0xF9, 0xFA,
    ],
)  # fmt: skip
_AC_CHROMINANCE = (
    [0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77],
    [
        0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
        0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0,
        0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26,
        0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
        0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
        0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
        0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5,
        0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3,
        0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA,
        0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
        0xF9, 0xFA,
    ],
)  # fmt: skip

for _counts, _symbols in (_DC_LUMINANCE, _DC_CHROMINANCE, _AC_LUMINANCE, _AC_CHROMINANCE):
    assert sum(_counts) == len(_symbols), "Huffman table counts and symbols disagree"


def _codes(table):
    """Canonical Huffman codes of a table: symbol -> (code, length)."""
    counts, symbols = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


def _scaled_quant(base, quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [min(255, max(1, (q * scale + 50) // 100)) for q in base]


# DCT basis: _BASIS[u][x] = c(u) / 2 * cos((2x + 1) u pi / 16)
_BASIS = [
    [(math.sqrt(0.5) if u == 0 else 1.0) / 2 * math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)]
    for u in range(8)
]


class _BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.bits = 0

    def write(self, value, length):
        self.acc = (self.acc << length) | (value & ((1 << length) - 1))
        self.bits += length
        while self.bits >= 8:
            self.bits -= 8
            byte = (self.acc >> self.bits) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)  # byte stuffing
        self.acc &= (1 << self.bits) - 1

    def flush(self):
        if self.bits:
            self.write((1 << (8 - self.bits)) - 1, 8 - self.bits)  # pad with one bits


def _magnitude(value):
    """JPEG magnitude category and the value's bits for that category."""
    size = abs(value).bit_length()
    return size, value if value >= 0 else value + (1 << size) - 1


def _encode_block(samples, quant, dc_codes, ac_codes, previous_dc, writer):
    """Transforms, quantises and writes one 8 x 8 block of level-shifted samples; returns its DC value."""
    basis = _BASIS
    # Rows first, then columns: tmp[y][u] = sum_x samples[y][x] * basis[u][x]
    tmp = [[sum(b * s for b, s in zip(basis[u], row)) for u in range(8)] for row in samples]
    coefficients = [0] * 64
    for v in range(8):
        bv = basis[v]
        for u in range(8):
            value = sum(bv[y] * tmp[y][u] for y in range(8))
            coefficients[v * 8 + u] = value
    quantised = [int(round(coefficients[_ZIGZAG[i]] / quant[i])) for i in range(64)]

    dc = quantised[0]
    size, bits = _magnitude(dc - previous_dc)
    code, length = dc_codes[size]
    writer.write(code, length)
    if size:
        writer.write(bits, size)

    run = 0
    for i in range(1, 64):
        value = quantised[i]
        if value == 0:
            run += 1
            continue
        while run > 15:
            code, length = ac_codes[0xF0]
            writer.write(code, length)
            run -= 16
        size, bits = _magnitude(value)
        code, length = ac_codes[(run << 4) | size]
        writer.write(code, length)
        writer.write(bits, size)
        run = 0
    if run:
        code, length = ac_codes[0x00]
        writer.write(code, length)
    return dc


def _segment(marker, payload):
    return bytes([0xFF, marker]) + (len(payload) + 2).to_bytes(2, "big") + payload


def _huffman_segment(table_class, table_id, table):
    counts, symbols = table
    return bytes([(table_class << 4) | table_id]) + bytes(counts) + bytes(symbols)


def encode_jpeg(rows, quality=88):
    """Encodes rows of (r, g, b) tuples as a baseline JPEG and returns its bytes."""
    height, width = len(rows), len(rows[0])
    luminance_quant = _scaled_quant(_LUMINANCE_QUANT, quality)  # natural order
    chrominance_quant = _scaled_quant(_CHROMINANCE_QUANT, quality)
    # Quantisers in zig-zag order, as the file stores them and as the block coder uses them.
    quant_zz = [
        [luminance_quant[_ZIGZAG[i]] for i in range(64)],
        [chrominance_quant[_ZIGZAG[i]] for i in range(64)],
    ]

    # Colour planes, level-shifted, padded to whole blocks by repeating the last row and column.
    planes = [[], [], []]
    padded_h, padded_w = (height + 7) // 8 * 8, (width + 7) // 8 * 8
    for y in range(padded_h):
        row = rows[min(y, height - 1)]
        py, pcb, pcr = [], [], []
        for x in range(padded_w):
            r, g, b = row[min(x, width - 1)]
            py.append(0.299 * r + 0.587 * g + 0.114 * b - 128)
            pcb.append(-0.168736 * r - 0.331264 * g + 0.5 * b)
            pcr.append(0.5 * r - 0.418688 * g - 0.081312 * b)
        planes[0].append(py)
        planes[1].append(pcb)
        planes[2].append(pcr)

    dc_codes = [_codes(_DC_LUMINANCE), _codes(_DC_CHROMINANCE)]
    ac_codes = [_codes(_AC_LUMINANCE), _codes(_AC_CHROMINANCE)]
    writer = _BitWriter()
    previous = [0, 0, 0]
    for by in range(0, padded_h, 8):
        for bx in range(0, padded_w, 8):
            for component in range(3):
                table = 0 if component == 0 else 1
                plane = planes[component]
                block = [plane[by + y][bx : bx + 8] for y in range(8)]
                previous[component] = _encode_block(
                    block, quant_zz[table], dc_codes[table], ac_codes[table], previous[component], writer
                )
    writer.flush()

    out = bytearray(b"\xff\xd8")
    out += _segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    out += _segment(0xDB, bytes([0x00]) + bytes(quant_zz[0]) + bytes([0x01]) + bytes(quant_zz[1]))
    out += _segment(
        0xC0,
        bytes([8]) + height.to_bytes(2, "big") + width.to_bytes(2, "big")
        + bytes([3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]),
    )  # fmt: skip
    out += _segment(
        0xC4,
        _huffman_segment(0, 0, _DC_LUMINANCE)
        + _huffman_segment(1, 0, _AC_LUMINANCE)
        + _huffman_segment(0, 1, _DC_CHROMINANCE)
        + _huffman_segment(1, 1, _AC_CHROMINANCE),
    )
    out += _segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += writer.out
    out += b"\xff\xd9"
    return bytes(out)


def thumbnail_jpeg(video_id, title):
    """The JPEG preview picture of a video, WIDTH x HEIGHT pixels."""
    return encode_jpeg(draw_picture(video_id, title))
