"""Makes the header-detection samples with independent tools and writes what
those tools report about each file.

usage: make_header_samples.py SOURCE_PNG OUT_DIR

OUT_DIR/samples.tsv gets one row per file:
  name format width height kind bits status thumb_status thumb_width thumb_height
  thumb_kind thumb_bits frames
'-' marks a value the row does not check; status and thumb_status are what
the plain and the thumbnail header queries answer. format is the MdFileFormat flag the
recipe made; width, height, bits and kind come from exiftool, icotool,
identify, gifsicle or Pillow reading the file, never from the recipe.
"""
import json
import os
import struct
import subprocess
import sys

SRC, OUT = sys.argv[1], sys.argv[2]
os.makedirs(OUT, exist_ok=True)
os.chdir(OUT)

BMP, JPEG, GIF, PNG, WBMP, SWF, SVG, TIFF, ICO = 1, 2, 4, 8, 32, 128, 256, 1024, 2048


def sh(*args, stdout=None):
    subprocess.run(args, check=True, stdout=stdout)


def out(*args):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE).stdout.decode()


def exif(name, *tags):
    data = json.loads(out("exiftool", "-j", "-n", *["-" + t for t in tags], name))[0]
    return data


rows = []


def row(name, fmt, w="-", h="-", kind="-", bits="-", status=0, thumb=None, frames="-"):
    # Without a usable Exif thumbnail the thumbnail query answers 2 once the
    # header is recognised.
    thumb_status = 0 if thumb else 2 if fmt else status
    rows.append([name, fmt, w, h, kind, bits, status, thumb_status, *(thumb or ("-",) * 4),
                 frames])


def jpeg_kind(process):
    # exiftool's EncodingProcess is the frame marker less 0xC0.
    return 4 if process == 0 else 5 if process in (2, 6, 10) else 1


def jpeg_row(name, status=0, thumb=None):
    d = exif(name, "ImageWidth", "ImageHeight", "EncodingProcess", "ColorComponents")
    comps = d["ColorComponents"]
    row(name, JPEG, d["ImageWidth"], d["ImageHeight"], jpeg_kind(d["EncodingProcess"]),
        (3 if comps == 4 else comps) * 8, status, thumb)


def patch(src, dst, fn):
    data = bytearray(open(src, "rb").read())
    data = fn(data)
    open(dst, "wb").write(bytes(data))


sh("convert", SRC, "src.ppm")
sh("convert", SRC, "-colorspace", "Gray", "gray.pgm")

# BMP: information headers of 40, 108 and 124 bytes, the 12-byte core
# header, 1, 8, 16 and 24 bits, and a top-down copy.
for name, args in [("b24.bmp", ["-type", "TrueColor", "BMP3:b24.bmp"]),
                   ("b8.bmp", ["-type", "Palette", "BMP3:b8.bmp"]),
                   ("b1.bmp", ["-type", "Bilevel", "BMP3:b1.bmp"]),
                   ("b16.bmp", ["-define", "bmp:subtype=RGB565", "BMP3:b16.bmp"]),
                   ("bcore.bmp", ["BMP2:bcore.bmp"]),
                   ("bv4.bmp", ["-define", "bmp:format=bmp4", "BMP:bv4.bmp"]),
                   ("bv5.bmp", ["BMP:bv5.bmp"])]:
    sh("convert", SRC, *args)
    d = exif(name, "ImageWidth", "ImageHeight", "BitDepth")
    row(name, BMP, d["ImageWidth"], abs(d["ImageHeight"]), "-", d["BitDepth"])


def negate_height(data):
    h = struct.unpack_from("<i", data, 22)[0]
    struct.pack_into("<i", data, 22, -h)
    return data


patch("b24.bmp", "btopdown.bmp", negate_height)
w, h = out("/usr/bin/python3", "-c",
           "from PIL import Image; print(*Image.open('btopdown.bmp').size)").split()
row("btopdown.bmp", BMP, w, h, "-", 24)

# JPEG: baseline, grey, progressive, arithmetic, CMYK, SOF1, tall and wide
# frames whose sizes are 4102 (0x1006), a 4102-byte comment, fill bytes.
sh("cjpeg", "-outfile", "base.jpg", "src.ppm")
sh("cjpeg", "-grayscale", "-outfile", "gray.jpg", "src.ppm")
sh("cjpeg", "-progressive", "-outfile", "prog.jpg", "src.ppm")
sh("cjpeg", "-arithmetic", "-outfile", "arith.jpg", "src.ppm")
sh("cjpeg", "-arithmetic", "-progressive", "-outfile", "arithprog.jpg", "src.ppm")
sh("convert", SRC, "-colorspace", "CMYK", "cmyk.jpg")
sh("convert", "-size", "16x4102", "xc:gray", "tall.jpg")
sh("convert", "-size", "4102x16", "xc:gray", "wide.jpg")
sh("wrjpgcom", "-comment", "a" * 4100, "base.jpg", stdout=open("comment.jpg", "wb"))


def to_sof1(data):
    i = data.index(b"\xff\xc0")
    data[i + 1] = 0xC1
    return data


def fill_bytes(data):
    return data[:2] + b"\xff\xff\xff" + data[2:]


patch("base.jpg", "sof1.jpg", to_sof1)
patch("comment.jpg", "fill.jpg", fill_bytes)
for name in ["base.jpg", "gray.jpg", "prog.jpg", "arith.jpg", "arithprog.jpg", "cmyk.jpg",
             "tall.jpg", "wide.jpg", "comment.jpg", "sof1.jpg", "fill.jpg"]:
    jpeg_row(name)

# JPEG with an Exif thumbnail, in both byte orders and from libexif.
sh("convert", SRC, "-resize", "160x120!", "th.jpg")
sh("cjpeg", "-progressive", "-outfile", "thprog.jpg", "src.ppm")


def thumb_of(name):
    """The thumbnail exiftool extracts, or None when it finds none."""
    data = subprocess.run(["exiftool", "-b", "-ThumbnailImage", name], check=True,
                          stdout=subprocess.PIPE).stdout
    if not data:
        return None
    open("thumb.tmp.jpg", "wb").write(data)
    d = exif("thumb.tmp.jpg", "ImageWidth", "ImageHeight", "EncodingProcess", "ColorComponents")
    comps = d["ColorComponents"]
    return (d["ImageWidth"], d["ImageHeight"], jpeg_kind(d["EncodingProcess"]),
            (3 if comps == 4 else comps) * 8)


for name, thumb, order in [("exifmm.jpg", "th.jpg", "MM"), ("exifii.jpg", "th.jpg", "II"),
                           ("exifprog.jpg", "thprog.jpg", "MM")]:
    sh("cp", "base.jpg", name)
    sh("exiftool", "-q", "-overwrite_original", "-ExifByteOrder=" + order,
       "-ThumbnailImage<=" + thumb, name)
    jpeg_row(name, thumb=thumb_of(name))
sh("exif", "--create-exif", "--insert-thumbnail=th.jpg", "--output=libexif.jpg", "base.jpg",
   stdout=subprocess.DEVNULL)
# libexif repeats IFD1's offset and length tags, each first with the value 0;
# a zero length clears the thumbnail, and exiftool finds none either.
jpeg_row("libexif.jpg", thumb=thumb_of("libexif.jpg"))
# Negative cases: no Exif; a thumbnail length of 0; Exif after the DQT.


def zero_thumbnail_length(data):
    # IFD1's ThumbnailLength entry (tag 0x202, LONG, count 1) of a big-endian block.
    i = data.index(b"\x02\x02\x00\x04\x00\x00\x00\x01")
    data[i + 8:i + 12] = b"\x00" * 4
    return data


patch("exifmm.jpg", "thumblen0.jpg", zero_thumbnail_length)
assert exif("thumblen0.jpg", "ThumbnailLength")["ThumbnailLength"] == 0
jpeg_row("thumblen0.jpg")


def exif_after_dqt(data):
    # Move the APP1 segment behind the first DQT segment.
    i = data.index(b"\xff\xe1")
    n = struct.unpack_from(">H", data, i + 2)[0] + 2
    app1 = data[i:i + n]
    rest = data[:i] + data[i + n:]
    j = rest.index(b"\xff\xdb")
    m = struct.unpack_from(">H", rest, j + 2)[0] + 2
    return rest[:j + m] + app1 + rest[j + m:]


patch("exifmm.jpg", "exiflate.jpg", exif_after_dqt)
jpeg_row("exiflate.jpg")

# GIF: one frame, two frames, an interlaced one with a local palette.
sh("convert", SRC, "-colors", "16", "g1.gif")
sh("convert", SRC, "-colors", "4", "-flop", "g1b.gif")
sh("gifsicle", "-o", "g2.gif", "g1.gif", "g1b.gif")
sh("gifsicle", "--interlace", "--colors", "8", "-o", "g1i.gif", "g1.gif")
sh("convert", "-size", "8x8", "xc:red", "tiny.gif")
for name in ["g1.gif", "g2.gif", "g1i.gif", "tiny.gif"]:
    d = exif(name, "ImageWidth", "ImageHeight", "BitsPerPixel")
    frames = out("gifsicle", "--info", name).split("\n")[0].split()
    count = int(frames[frames.index("images") - 1]) if "images" in frames else 1
    row(name, GIF, d["ImageWidth"], d["ImageHeight"], "-", d["BitsPerPixel"], frames=count)

# PNG: grey, RGB, palette, grey with alpha, RGBA, 16-bit RGB.
for name, args in [("pg.png", ["-type", "Grayscale", "-depth", "8", "png8:pg.png"]),
                   ("prgb.png", ["png24:prgb.png"]),
                   ("ppal.png", ["-colors", "16", "png8:ppal.png"]),
                   ("pga.png", ["-colorspace", "Gray", "-alpha", "on", "-depth", "8",
                                "PNG:pga.png"]),
                   ("prgba.png", ["-alpha", "on", "png32:prgba.png"]),
                   ("p48.png", ["png48:p48.png"])]:
    sh("convert", SRC, *args)
    d = exif(name, "ImageWidth", "ImageHeight", "BitDepth", "ColorType")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[d["ColorType"]]
    row(name, PNG, d["ImageWidth"], d["ImageHeight"], "-", d["BitDepth"] * channels)

# TIFF: both byte orders, one sample, two samples (values stored inline),
# three samples (values stored at an offset).
for name, args in [("tle.tif", ["-depth", "8", "-endian", "LSB", "tle.tif"]),
                   ("tbe.tif", ["-depth", "8", "-endian", "MSB", "tbe.tif"]),
                   ("tgray.tif", ["-colorspace", "Gray", "-depth", "8", "tgray.tif"]),
                   ("tga.tif", ["-colorspace", "Gray", "-alpha", "on", "-depth", "8",
                                "-endian", "MSB", "tga.tif"]),
                   ("t16.tif", ["-depth", "16", "t16.tif"])]:
    sh("convert", SRC, *args)
    d = exif(name, "ImageWidth", "ImageHeight", "BitsPerSample")
    bits = d["BitsPerSample"]
    first = int(str(bits).split()[0])
    info = out("tiffinfo", name)
    assert "Bits/Sample: %d" % first in info, info
    row(name, TIFF, d["ImageWidth"], d["ImageHeight"], "-", first)

# TIFF files large enough for their BitsPerSample array to lie beyond 64 KiB,
# in both byte orders, from ImageMagick and rewritten by tiffcp (which moves
# the directory behind the image data); measured by tiffinfo.
def tiffinfo_row(name):
    info = out("tiffinfo", name)
    dims = info.split("Image Width:")[1].split()
    bits = int(info.split("Bits/Sample:")[1].split()[0])
    row(name, TIFF, int(dims[0]), int(dims[3]), "-", bits)


for name, size, args in [("big_le.tif", "400x250", ["-depth", "8", "-endian", "LSB"]),
                         ("big_be.tif", "400x250", ["-depth", "8", "-endian", "MSB"]),
                         ("big16_be.tif", "521x347", ["-depth", "16", "-endian", "MSB"]),
                         ("big_none.tif", "1000x700", ["-depth", "8", "-compress", "None"])]:
    sh("convert", SRC, "-resize", size + "!", *args, name)
    tiffinfo_row(name)
for name, source, args in [("cp_be.tif", "big_le.tif", ["-B"]),
                           ("cp_le_lzw.tif", "big16_be.tif", ["-L", "-c", "lzw"]),
                           ("cp_be_strips.tif", "big_none.tif", ["-B", "-r", "7"])]:
    sh("tiffcp", *args, source, name)
    tiffinfo_row(name)

# ICO: a BMP-stored icon and a PNG-stored 256-pixel icon.
sh("convert", SRC, "-resize", "16x16!", "i16.ico")
sh("convert", "-size", "256x256", "xc:blue", "-alpha", "on", "png32:big.png")
sh("icotool", "-c", "-r", "big.png", "-o", "ipng.ico")
for name in ["i16.ico", "ipng.ico"]:
    fields = dict(f.lstrip("-").split("=") for f in out("icotool", "-l", name).split()
                  if "=" in f)
    bits = fields["bit-depth"]
    if name == "ipng.ico":
        bits = 32  # the PNG's own IHDR: 8-bit RGBA, which icotool does not report
    row(name, ICO, fields["width"], fields["height"], "-", bits)

# WBMP: one- and two-byte integers from ImageMagick; three-byte ones are
# beyond its size limit and are encoded here (7 bits per byte, high bit set
# on every byte but the last).
for name, size in [("w.wbmp", "37x21"), ("w2.wbmp", "300x200")]:
    sh("convert", "-size", size, "xc:white", name)
    w, h = out("identify", "-format", "%w %h", name).split()
    row(name, WBMP, w, h, "-", 1)
open("w3.wbmp", "wb").write(b"\x00\x00\x81\x9c\x20\x03" + b"\xff" * (2500 * 3))
row("w3.wbmp", WBMP, 20000, 3, "-", 1)

# SVG: plain, gzip-compressed, a tag that crosses a 256-byte boundary, and
# a file without the XML prolog (not recognised).
svg = b'<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>\n'
open("a.svg", "wb").write(svg)
sh("gzip", "-k", "-n", "-f", "a.svg")
os.rename("a.svg.gz", "a.svgz")
pad = b'<?xml version="1.0"?>\n<!--' + b"x" * (254 - 29) + b"-->"
assert len(pad) == 254
open("late.svg", "wb").write(pad + svg[22:])
open("noprolog.svg", "wb").write(svg[22:])
open("xmlonly.xml", "wb").write(b'<?xml version="1.0"?>\n<note>nothing here</note>\n')
row("a.svg", SVG)
row("a.svgz", SVG)
row("late.svg", SVG)
row("noprolog.svg", 0, status=3)
row("xmlonly.xml", 0, status=3)

# SWF: recognised but not measured; compressed SWF is not recognised.
open("a.swf", "wb").write(b"FWS\x0a" + struct.pack("<I", 20) + b"\x50\x00\x0a\x00\x00\x0c\x00")
open("c.swf", "wb").write(b"CWS\x0a" + struct.pack("<I", 20) + b"\x78\x9c\x03\x00\x00\x00\x00")
row("a.swf", SWF, status=3)
row("c.swf", 0, status=3)

# Junk and an ISO media box.
open("junk.bin", "wb").write(bytes([0x17, 0xD8, 0xFF, 0x00, 0x01, 0x02, 0x55, 0x66, 0x77, 0x88]))
open("ftyp.mp4", "wb").write(b"\x00\x00\x00\x18ftypheic\x00\x00\x00\x00mif1heic")
row("junk.bin", 0, status=3)
row("ftyp.mp4", 0, status=3)

with open("samples.tsv", "w") as f:
    for r in rows:
        f.write("\t".join(str(v) for v in r) + "\n")
