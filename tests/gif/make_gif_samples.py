#!/usr/bin/python3
"""Makes the GIF test corpus with independent tools and writes, for every
file, what those tools read from it.

Usage: make_gif_samples.py <photo.png> <output folder>

Files come from ImageMagick (convert), gifsicle, giflib's gifbuild and
Pillow. For each <name>.gif the script writes <name>.oracle:

  screen <width> <height> <background> <global bits> <has global table>
  global <hex R G B ...> | -
  loop <1 when a looping block was read> <count>     (Pillow)
  frames <count>                                      (Pillow)
  frame <i> <left> <top> <width> <height> <interlaced> <has local table>
        <local bits> <disposal> <delay> <transparent> <transparent index>
                                                      (giftext)
  local <hex R G B ...> | -                           (gifbuild -d)
  pixels <hex indices, rows top to bottom>            (gifbuild -d)
  rgb0 <hex R G B of the first frame on the screen>   (Pillow)

and the list of names to samples.tsv.
"""
import os
import re
import subprocess
import sys

from PIL import Image


def run(args, **kw):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw).stdout


def convert(*args):
    run(["convert"] + [str(a) for a in args])


def gifsicle(*args):
    run(["gifsicle"] + [str(a) for a in args])


def parse_giftext(path):
    """Screen and per-image records, with the graphic control block read since
    the previous image."""
    text = run(["giftext", path]).decode("latin-1")
    screen = {}
    m = re.search(r"Screen Size - Width = (\d+), Height = (\d+)", text)
    screen["w"], screen["h"] = int(m.group(1)), int(m.group(2))
    m = re.search(r"BitsPerPixel = (\d+), BackGround = (\d+)", text)
    screen["bits"], screen["bg"] = int(m.group(1)), int(m.group(2))
    screen["global"] = 1 if "Has Global Color Map" in text else 0
    frames = []
    control = None
    for block in re.split(r"\n(?=GIF89 |Image #)", text):
        if block.startswith("GIF89 graphics control"):
            g = lambda k: re.search(k + r": (-?\w+)", block).group(1)
            control = {
                "disposal": int(g("Disposal Mode")),
                "delay": int(g("DelayTime")),
                "transparent": 1 if g("Transparency on") == "yes" else 0,
                "index": int(g("Transparent Index")),
            }
        elif block.startswith("Image #"):
            m = re.search(r"Left = (\d+), Top = (\d+), Width = (\d+), Height = (\d+)", block)
            f = dict(zip(["left", "top", "w", "h"], map(int, m.groups())))
            f["interlaced"] = 0 if "Non Interlaced" in block else 1
            f["local"] = 1 if "Image Has Color Map" in block else 0
            c = control or {"disposal": 0, "delay": 0, "transparent": 0, "index": 0}
            if not c["transparent"]:
                c = dict(c, index=0)
            f.update(c)
            control = None
            frames.append(f)
    return screen, frames


def parse_gifbuild(path):
    """Colour maps (global, then each image's) and each image's pixels."""
    lines = run(["gifbuild", "-d", path]).decode("latin-1").split("\n")
    maps = {"global": None}
    images = []
    current_map = None
    chars = {}
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("screen map") or line.startswith("image map"):
            entries = []
            i += 1
            while not lines[i].startswith("end"):
                m = re.match(r"\s*rgb (\d+) (\d+) (\d+)(?: is (.*))?$", lines[i])
                if m:
                    if m.group(4) is not None:
                        chars.setdefault(m.group(4), len(entries))
                    entries.append(tuple(int(m.group(k)) for k in (1, 2, 3)))
                i += 1
            if line.startswith("screen map"):
                maps["global"] = entries
            else:
                current_map = entries
        elif line.startswith("image # "):
            current_map = None
        elif line.startswith("image bits"):
            m = re.match(r"image bits (\d+) by (\d+)( hex)?", line)
            w, h, hexmode = int(m.group(1)), int(m.group(2)), bool(m.group(3))
            pixels = []
            for r in range(h):
                row = lines[i + 1 + r]
                if hexmode:
                    pixels += [int(row[2 * x:2 * x + 2], 16) for x in range(w)]
                else:
                    pixels += [chars[row[x]] if x < len(row) else chars[" "] for x in range(w)]
            images.append({"map": current_map, "pixels": pixels})
            i += h
        i += 1
    return maps, images


def hexrgb(entries):
    return "".join("%02x%02x%02x" % e for e in entries) if entries else "-"


def write_oracle(folder, name):
    path = os.path.join(folder, name + ".gif")
    screen, frames = parse_giftext(path)
    maps, images = parse_gifbuild(path)
    assert len(frames) == len(images), name
    pil = Image.open(path)
    count = getattr(pil, "n_frames", 1)
    assert count == len(frames), (name, count, len(frames))
    loop = pil.info.get("loop")
    rgb0 = pil.convert("RGB").tobytes().hex()
    out = [
        "screen %d %d %d %d %d" % (screen["w"], screen["h"], screen["bg"], screen["bits"], screen["global"]),
        "global " + hexrgb(maps["global"]),
        "loop %d %d" % ((0, 0) if loop is None else (1, loop)),
        "frames %d" % count,
    ]
    for k, (f, img) in enumerate(zip(frames, images)):
        local = img["map"]
        bits = (len(local).bit_length() - 1) if local else 0
        out.append("frame %d %d %d %d %d %d %d %d %d %d %d %d" % (
            k, f["left"], f["top"], f["w"], f["h"], f["interlaced"], f["local"], bits,
            f["disposal"], f["delay"], f["transparent"], f["index"]))
        out.append("local " + hexrgb(local))
        out.append("pixels " + bytes(img["pixels"]).hex())
    out.append("rgb0 " + rgb0)
    with open(os.path.join(folder, name + ".oracle"), "w") as f:
        f.write("\n".join(out) + "\n")


GIFBUILD_ONE_BIT = """screen width 9
screen height 7
screen colors 2
screen background 1
pixel aspect byte 0
screen map
	sort flag off
	rgb 000 000 000 is 0
	rgb 255 255 255 is 1
end
netscape loop 4
graphics control
	disposal mode 2
	user input flag off
	delay 7
	transparent index 1
end
image # 1
image left 1
image top 2
image bits 5 by 3
01010
10101
11100
comment
a comment between the images
end
graphics control
	disposal mode 1
	user input flag off
	delay 3
	transparent index -1
end
image # 2
image left 3
image top 1
image map
	sort flag off
	rgb 255 000 000 is 0
	rgb 000 255 000 is 1
	rgb 000 000 255 is 2
	rgb 255 255 000 is 3
end
image bits 4 by 2
0123
3210
image # 3
image left 0
image top 0
image bits 2 by 2
10
01
"""


def main():
    photo, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    os.chdir(folder)
    Image.open(photo).convert("RGB").resize((160, 120), Image.LANCZOS).save("photo.png")
    names = []

    def made(name):
        names.append(name)

    for n in (2, 16, 256):
        convert("rose:", "-colors", n, "im_%d.gif" % n)
        made("im_%d" % n)
    convert("photo.png", "-colors", 256, "im_photo.gif")  # several windows of data
    made("im_photo")
    convert("rose:", "-colors", 64, "-interlace", "GIF", "im_interlace.gif")
    made("im_interlace")
    convert("rose:", "-crop", "70x5+0+0", "+repage", "-colors", 8, "-interlace", "GIF", "im_interlace5.gif")
    made("im_interlace5")
    convert("rose:", "-fill", "white", "-draw", "rectangle 10,10 30,25", "-colors", 32,
            "-transparent", "white", "im_transparent.gif")
    made("im_transparent")
    convert("-delay", 20, "-loop", 0, "rose:", "(", "rose:", "-negate", ")", "(", "rose:", "-flop", ")",
            "-colors", 64, "im_anim.gif")
    made("im_anim")

    # gifsicle: frames cropped to what changes (offsets), local tables, a long
    # comment and a long application block before the first frame.
    convert("rose:", "-colors", 31, "a0.png")
    convert("a0.png", "-fill", "red", "-draw", "rectangle 5,5 20,15", "a1.png")
    convert("a0.png", "-fill", "blue", "-draw", "rectangle 40,20 60,40", "a2.png")
    for k in range(3):
        convert("a%d.png" % k, "a%d.gif" % k)
    gifsicle("-O3", "--loopcount=5", "--delay", 15, "a0.gif", "a1.gif", "a2.gif", "-o", "gs_offsets.gif")
    made("gs_offsets")
    convert("rose:", "-negate", "-colors", 16, "b1.gif")
    gifsicle("--loopcount=0", "im_16.gif", "b1.gif", "-o", "gs_local.gif")
    made("gs_local")
    gifsicle("--comment", "c" * 5000, "im_photo.gif", "-o", "gs_comment.gif")
    made("gs_comment")
    gifsicle("--app-extension", "XMP DataXMP", "x" * 6000, "im_16.gif", "-o", "gs_appext.gif")
    made("gs_appext")
    gifsicle("-i", "im_photo.gif", "-o", "gs_interlace.gif")
    made("gs_interlace")

    with open("gb_onebit.txt", "w") as f:
        f.write(GIFBUILD_ONE_BIT)
    with open("gb_onebit.gif", "wb") as f:
        f.write(run(["gifbuild", "gb_onebit.txt"]))
    made("gb_onebit")

    rose = Image.open("im_256.gif").convert("RGB")
    frames = [rose.quantize(48), rose.transpose(Image.FLIP_TOP_BOTTOM).quantize(48)]
    frames[0].save("pil_anim.gif", save_all=True, append_images=frames[1:], loop=0,
                   duration=[40, 90], transparency=3, disposal=2)
    made("pil_anim")
    frames[1].save("pil_loop7.gif", loop=7)
    made("pil_loop7")

    for name in names:
        write_oracle(folder, name)
    with open("samples.tsv", "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
