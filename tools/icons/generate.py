#!/usr/bin/python3
"""Renders Wyrmtally's icon files from their sources; the build never runs it.

    tools/icons/generate.py      # installs ICON_PACKAGES first when they are missing

From 48 pixels up the pictures are the SVG drawings, rendered by librsvg's rsvg-convert. At
16 and 32 pixels they are the hand-placed grids below: a curve reduced to a few pixels loses
the horns, the eye and the die's facets, and these copies must survive 16 colours in an ICO
without anti-aliasing to lean on. Pillow writes the grids and reduces colours; icoutils'
icotool assembles the ICO files, and check_ico reads each one back. The system Python, for
Debian's python3-pil.
"""

import io
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
APP = ROOT / 'app' / 'icons'
WINDOW = ROOT / 'window'

# The package list lives in one place; Pillow is imported once it is there.
subprocess.run(['bash', '-c', '. scripts/packages.sh && ensure_packages $ICON_PACKAGES'], cwd=ROOT,
               check=True)
from PIL import Image  # noqa: E402

# The application icon's colours: a green wyrm peering over a gold coin struck with a tally.
WYRM_COLOURS = {
    'K': '#22190f',  # ink
    'R': '#c58a1d',  # coin rim
    'O': '#f4c542',  # coin
    'L': '#ffe487',  # coin's glint
    'T': '#8a5712',  # tally
    'S': '#4a2a08',  # tally's stroke across
    'D': '#2e7a2c',  # dark scales
    'G': '#4aa33b',  # scales
    'B': '#a8d85c',  # belly
    'H': '#efe4c2',  # horn
    'Y': '#ffd21f',  # eye
    'F': '#fffaf0',  # fang
}
WYRM_PIXELS = {
    16: """
.KK.............
.KHKK...........
..KHHK..........
K..KHHKKKKK.....
KHK.KHKGGGGKK...
.KHKKGYKGGGGGKK.
..KKGGGGGGGGGGGK
..KGGGGGGKKKKKKK
.KGGGGGKBBBBKORK
KDKGGKKKKKKOOORK
.KGGGKROTOTOSSRK
.KGGGKROTSSSTORK
KDKGGKRSSOTOTORK
.KGGGGKRTOTOTRK.
..KGGGGKRRRRRK..
...KKKKKKKKKK...
""",
    32: """
..KK............................
..KHKK..........................
...KHHKK........................
...KHHHHK.......................
....KHHHHK......................
.....KHHHHK.....................
K.....KHHHHK....................
KHK....KHHHKKKKKKKK.............
.KHHK...KHHKGGGGGGGKK...........
..KHHHK.KHHKGDDDDGGGGKK.........
...KHHHKGGGGDYKYDGGGGGGKK.......
....KHHKGGGGGYKYGGGGGGGGGKK.....
.....KGGGGGGGGGGGGGGGGGGGKGK....
.....KGGGGGGGGGGGGGGGGGGGGGGK...
....KKGGGGGGGGGGGGKKKKKKKKKK....
...KDKGGGGGGGGKKKKBBBBBFBBK.....
..KDDKGGGGGGGKBBBBBBBBBBKKRK....
.KDDDKGGGGGGGGKKKKKKKKKKOOORK...
..KKKGGGGGGGGKOOOOOOOOOOOOORKK..
...KGGGGGGGGKROOOOOOOOOOOOOORK..
...KGGGGGGGGKROOTOOTOOTOOTSSORK.
...KGGGGGGGGKROOTOOTOOTOSSOOORK.
..KDKGGGGGGGKROOTOOTOSSSOTOOORK.
.KDDKGGGGGGGKROOTOSSSOTOOTOOORK.
KDDDKGGGGGGGKROOSSOTOOTOOTOOORK.
.KKKGGGGGGGGKKRSTOOTOOTOOTOORK..
...KGGGGGGGGGKROTOOTOOTOOTOLRK..
....KGGGGGGGGKRROOOOOOOOOOLRK...
.....KGGGGGGGGKRROOOOOOOOLRRK...
......KGGGGGGGGKKRROOOOORRKK....
.......KKKKKKKKKKKKRRRRRKKK.....
..................KKKKKKK.......
""",
}

# The party sheet's colours: a sheet with a blue head and a row for each of three characters,
# and the calculator's gold tally coin in its corner, so the two programs are told apart at a
# glance and still look of one family.
PARTY_COLOURS = {
    'K': '#22190f',  # ink
    'P': '#f6ecd2',  # sheet
    'U': '#2f62b0',  # head
    'u': '#a9c6f0',  # head's lines
    'A': '#d9483b',  # characters
    'G': '#3e9a3a',
    'V': '#7b4fb8',
    'N': '#8c7b58',  # rows' lines
    'R': '#c58a1d',  # coin rim
    'O': '#f4c542',  # coin
    'L': '#ffe487',  # coin's glint
    'T': '#8a5712',  # tally
    'S': '#4a2a08',  # tally's stroke across
}
PARTY_PIXELS = {
    16: """
.KKKKKKKKKKK....
.KUUUUUUUUUK....
.KUuuuuuUUUK....
.KUUUUUUUUUK....
.KKKKKKKKKKK....
.KPPPPPPPPPK....
.KAPNNNNNNPK....
.KPPPPPPPPPK....
.KGPNNNNKKKKK...
.KPPPPPKRRRRRK..
.KVPNNKROTOTORK.
.KPPPPKROTOTSRK.
.KPPPPKROTSSORK.
.KKKKKKRSSOTORK.
.......KRRRRRK..
........KKKKK...
""",
    32: """
................................
..KKKKKKKKKKKKKKKKKKKKKKK.......
..KUUUUUUUUUUUUUUUUUUUUUK.......
..KUUUUUUUUUUUUUUUUUUUUUK.......
..KUUuuuuuuuuUUUUUUUUUUUK.......
..KUUUUUUUUUUUUUUUUUUUUUK.......
..KUUuuuuuUUUUUUUUUUUUUUK.......
..KUUUUUUUUUUUUUUUUUUUUUK.......
..KKKKKKKKKKKKKKKKKKKKKKK.......
..KPPPPPPPPPPPPPPPPPPPPPK.......
..KPPAAAPPPPPPPPPPPPPPPPK.......
..KPAAAAAPPPPPPPPPPPPPPPK.......
..KPAAAAAPPNNNNNNNNNNPPPK.......
..KPAAAAAPPPPPPPPPPPPPPPK.......
..KPPAAAPPPPPPPPPPPPPPPPK.......
..KPPPPPPPPPPPPPPPPPPPPPK.......
..KPPGGGPPPPPPPPPPPPPPPPK.......
..KPGGGGGPPPPPPPPPPPPPKKKKK.....
..KPGGGGGPPNNNNNNNNNKKRRRRRKK...
..KPGGGGGPPPPPPPPPPKRRLLLORRRK..
..KPPGGGPPPPPPPPPPKRRLOOOOOORRK.
..KPPPPPPPPPPPPPPPKRTOTOTOTOORK.
..KPPVVVPPPPPPPPPKRRTOTOTOTOSRRK
..KPVVVVVPPPPPPPPKROTOTOTOSSOORK
..KPVVVVVPPNNNNNNKROTOTOSSTOOORK
..KPVVVVVPPPPPPPPKROTOTSTOTOOORK
..KPPVVVPPPPPPPPPKRRTSSOTOTOORRK
..KPPPPPPPPPPPPPPPKRSOTOTOTOORK.
..KPPPPPPPPPPPPPPPKRROOOOOOORRK.
..KPPPPPPPPPPPPPPPPKRRROOORRRK..
..KKKKKKKKKKKKKKKKKKKKRRRRRKK...
......................KKKKK.....
""",
}

# The window icon's colours: a red twenty-sided die seen face on, the 20 uppermost, its
# faces shaded 1 (lit) to 5 (darkest).
DIE_COLOURS = {
    'K': '#2a0b10',  # ink
    '1': '#ff8e86',
    '2': '#ec4f4c',
    '3': '#cc3037',
    '4': '#a1202b',
    '5': '#741623',
    'E': '#ffc2b8',  # edges round the front face
    'N': '#fff4dc',  # the number
}
DIE_PIXELS = {
    16: """
.......KK.......
.....KK12KK.....
....K111222K....
..KK11112222KK..
.K11111EE33333K.
.K1111EEEE3333K.
.K3111E22E3335K.
.K311E2222E335K.
.K331E2222E355K.
.K33EE2222EE55K.
.K33EEEEEEEE55K.
.K444444444555K.
..KK44444455KK..
....K444455K....
.....KK55KK.....
.......KK.......
""",
    32: """
...............KK...............
.............KK12KK.............
............K111222K............
..........KK11112222KK..........
........KK111111222222KK........
......KK1111111122222222KK......
.....K11111111112222222222K.....
...KK1111111111EE3333322222KK...
..K11111111111EEEE33333333333K..
..K11111111111E22E33333333333K..
..K3111111111E2222E3333333335K..
..K3111111111E2222E3333333335K..
..K331111111E222222E333333355K..
..K331111111E222222E333333355K..
..K33111111ENNN2NNN2E33333355K..
..K3331111EE22N2N2N2EE3333555K..
..K3331111E2NNN2N2N22E3333555K..
..K333311E22N222N2N222E335555K..
..K333311E22NNN2NNN222E335555K..
..K33333E22222222222222E55555K..
..K33333EEEEEEEEEEEEEEEE55555K..
..K33344444444444444444555555K..
..K33444444444444444444555555K..
..K44444444444444444445555555K..
...KK4444444444444444555555KK...
.....K44444444444444555555K.....
......KK4444444444455555KK......
........KK444444444555KK........
..........KK44444455KK..........
............K444455K............
.............KK55KK.............
...............KK...............
""",
}


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


def from_grid(grid, colours):
    rows = grid.split()
    size = len(rows)
    if any(len(row) != size for row in rows):
        raise SystemExit('the %d-pixel grid is not square' % size)
    image = Image.new('RGBA', (size, size))
    image.putdata([(0, 0, 0, 0) if ch == '.' else rgb(colours[ch]) + (255,) for row in rows for ch in row])
    return image


def render(svg, size):
    png = subprocess.run(['rsvg-convert', '-w', str(size), '-h', str(size), str(svg)], check=True,
                         stdout=subprocess.PIPE).stdout
    return Image.open(io.BytesIO(png)).convert('RGBA')


def hard_edged(image, colours):
    """The image as an ICO entry holds it: alpha 0 or 255 and at most `colours` opaque colours.

    A pixel at least half covered is opaque, the rest goes under the AND mask, where its
    colour must be black for the mask to work.
    """
    opaque = [a >= 128 for a in image.getchannel('A').getdata()]
    shown = [p[:3] for p, o in zip(image.getdata(), opaque) if o]
    if len(set(shown)) > colours:
        strip = Image.new('RGB', (len(shown), 1))
        strip.putdata(shown)
        strip = strip.quantize(colours, Image.Quantize.MAXCOVERAGE, kmeans=8, dither=Image.Dither.NONE)
        shown = list(strip.convert('RGB').getdata())
    shown = iter(shown)
    out = Image.new('RGBA', image.size)
    out.putdata([next(shown) + (255,) if o else (0, 0, 0, 0) for o in opaque])
    return out


def paletted(image, bits):
    """One 4 or 8 bpp ICO entry; one palette slot stays free for the black under the mask."""
    return hard_edged(image, (1 << bits) - 1), bits


def entry_pixels(data, offset, size, bits, colours):
    """RGBA of one BITMAPINFOHEADER entry: bottom-up XOR rows of indices, then AND mask rows.

    A masked pixel keeps its colour, so that a comparison with (0, 0, 0, 0) also finds one
    that is not black.
    """
    palette = [tuple(data[offset + 40 + 4 * i:offset + 43 + 4 * i][::-1]) for i in range(colours)]
    xor_stride = (size * bits + 31) // 32 * 4
    and_stride = (size + 31) // 32 * 4
    xor = offset + 40 + 4 * colours
    mask = xor + xor_stride * size
    pixels = []
    for y in range(size - 1, -1, -1):
        for x in range(size):
            byte = data[xor + xor_stride * y + x * bits // 8]
            index = byte if bits == 8 else byte >> 4 if x % 2 == 0 else byte & 15
            masked = data[mask + and_stride * y + x // 8] & 0x80 >> x % 8
            pixels.append(palette[index] + (0 if masked else 255,))
    return pixels, (xor_stride + and_stride) * size


def check_ico(data, images):
    """Stops unless the ICO holds exactly `images`, (image, bits) each, as paletted entries."""
    def expect(ok, what):
        if not ok:
            raise SystemExit('icotool wrote an unexpected ICO: ' + what)

    expect(struct.unpack_from('<HHH', data, 0) == (0, 1, len(images)), 'ICONDIR')
    for n, (image, bits) in enumerate(images):
        size = image.width
        entry = struct.unpack_from('<BBBBHHII', data, 6 + 16 * n)
        expect(entry[:6] == (size % 256, size % 256, 16 if bits == 4 else 0, 0, 1, bits), 'entry %d' % n)
        length, offset = entry[6:]
        header = struct.unpack_from('<IiiHHIIiiII', data, offset)
        expect(header[:6] == (40, size, 2 * size, 1, bits, 0), 'BITMAPINFOHEADER %d' % n)
        colours = 1 << bits
        expect(header[9] in (0, colours), 'palette size of image %d' % n)
        pixels, pixel_bytes = entry_pixels(data, offset, size, bits, colours)
        expect(length == 40 + 4 * colours + pixel_bytes and offset + length <= len(data),
               'sizes of image %d' % n)
        expect(pixels == list(image.getdata()), 'pixels, mask or masked colour of image %d' % n)


def write_ico(path, images):
    with tempfile.TemporaryDirectory() as work:
        command = ['icotool', '--create', '--output', str(path)]
        for n, (image, bits) in enumerate(images):
            png = Path(work, '%d.png' % n)
            image.save(png)
            command += ['--bit-depth', str(bits), str(png)]
        subprocess.run(command, check=True)
    check_ico(path.read_bytes(), images)
    wrote(path)


def wrote(path):
    print('wrote', path.relative_to(ROOT))


def hicolor_icons(name, grids, colours):
    """The theme's PNGs of one program's icon: the grids at 16 and 32, the drawings above.
    Returns the grids' images and the drawings by size."""
    hicolor = APP / 'hicolor'
    images = {size: from_grid(grid, colours) for size, grid in grids.items()}
    for size, image in images.items():
        path = hicolor / ('%dx%d' % (size, size)) / 'apps' / (name + '.png')
        image.save(path, optimize=True)
        wrote(path)
    sources = {48: APP / (name + '-48.svg'), 64: APP / (name + '-64.svg'),
               128: APP / (name + '-128.svg'), 256: hicolor / 'scalable' / 'apps' / (name + '.svg')}
    for size, svg in sources.items():
        path = hicolor / ('%dx%d' % (size, size)) / 'apps' / (name + '.png')
        subprocess.run(['rsvg-convert', '-w', str(size), '-h', str(size), '-o', str(path), str(svg)],
                       check=True)
        wrote(path)
    return images, sources


def main():
    wyrm, sources = hicolor_icons('wyrmtally', WYRM_PIXELS, WYRM_COLOURS)
    party, _ = hicolor_icons('wyrmtally-party', PARTY_PIXELS, PARTY_COLOURS)
    # The page's manifest asks for 192 and 512 pixels, from the drawing that the 256 one is.
    for size in (192, 512):
        path = ROOT / 'web' / 'page' / 'icons' / ('wyrmtally-%d.png' % size)
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(['rsvg-convert', '-w', str(size), '-h', str(size), '-o', str(path),
                        str(sources[256])], check=True)
        wrote(path)
    write_ico(APP / 'mainicon.ico', [paletted(wyrm[32], 4)])
    write_ico(APP / 'party-mainicon.ico', [paletted(party[32], 4)])
    # 16-colour images first, then 256-colour, each from small to large.
    die = [from_grid(DIE_PIXELS[16], DIE_COLOURS), from_grid(DIE_PIXELS[32], DIE_COLOURS),
           render(WINDOW / 'window-48.svg', 48)]
    write_ico(WINDOW / 'window.ico', [paletted(image, bits) for bits in (4, 8) for image in die])
    return 0


if __name__ == '__main__':
    sys.exit(main())
