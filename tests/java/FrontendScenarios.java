import com.example.lupex.Lupex;
import com.kelto.camera.shotdeck.FeatureLupex;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Locale;

/**
 * Calls every native method of the two classes on the built library, checks
 * their statuses and prints the log records the library must write, in order,
 * as "EXPECT <record>" lines on standard output (newlines escaped as \n). The
 * checker compares them with the "D/Lupex: " records on standard error.
 *
 * Arguments: a work folder and a JPEG file of 128 x 96. The make call comes
 * last; its output is named on a line "OUTPUT <path> <width> <height>" for the
 * checker to decode.
 */
public final class FrontendScenarios {
    private static int failures = 0;

    private static void expect(String format, Object... args) {
        String record = String.format(Locale.ROOT, format, args);
        if (record.endsWith("\n")) record = record.substring(0, record.length() - 1);
        System.out.println("EXPECT " + record.replace("\\", "\\\\").replace("\n", "\\n"));
    }

    // A record that starts with the text (its remainder varies by run).
    private static void expectPrefix(String prefix) {
        System.out.println("EXPECT~ " + prefix.replace("\\", "\\\\").replace("\n", "\\n"));
    }

    // The make call's records up to the engine call.
    private static void makeHead(Path out, int count, int width, int height) {
        expect("=== makeLupex ===");
        expect("output name: %s", out);
        expectPrefix("Lupex Version = ");
        expect("doLupex: count=%d, output=%s, fScale=%f", count, out, 2.0);
        expectPrefix(String.format(Locale.ROOT, "DstImg: %d %d %d ", width, height, width));
        expect("OTV_Init ");
        expect("OTV_GetDefaultParam 0 2 0 -10");
    }

    private static void status(String what, int got, int want) {
        if (got != want) {
            System.out.println("FAIL " + what + ": status " + got + ", expected " + want);
            ++failures;
        }
    }

    private static void check(String what, boolean ok) {
        if (!ok) {
            System.out.println("FAIL " + what);
            ++failures;
        }
    }

    private static byte[] pattern(int n) {
        byte[] b = new byte[n];
        for (int i = 0; i < n; ++i) b[i] = (byte) (i * 7 + i / 251);
        return b;
    }

    private static void rawLines(int w, int h, int align, int format, int pitch, int rows) {
        expect("BuildOSVLOFFSCREENDirectly: (w:%d, h:%d, align:%d, imgFmt: %d)", w, h, align,
                format);
        expect("BuildOSVLOFFSCREENDirectly: (nPitchWidth0:%d, nPitchHeight0:%d)", pitch, rows);
    }

    private static void decodeLines() {
        expect("Lupex, MdBitmapLoad (jpeg decode) start");
        expect("Lupex, MdBitmapLoad (jpeg decode) end");
    }

    public static void main(String[] args) throws IOException {
        Path work = Path.of(args[0]);
        String jpegPath = args[1];
        byte[] jpeg = Files.readAllBytes(Path.of(jpegPath));
        int frames = 0;

        // Missing arguments: 5 and no record.
        status("null path", Lupex.addPicFromFile(null, 128, 96), 5);
        status("null raw path", Lupex.addPicFromRawFile(null, 128, 96, 16, 1), 5);
        status("null folder", FeatureLupex.addPicFromFolder(null, 128, 96), 5);
        status("null jpeg", FeatureLupex.addPicFromJpegBuffer(null, 128, 96), 5);
        status("null frame", FeatureLupex.addPicFromRawBuffer(null, 128, 96, 16, 1), 5);

        // Files that cannot be read.
        String missing = work.resolve("missing.jpg").toString();
        status("missing file", Lupex.addPicFromFile(missing, 128, 96), 2);
        expect("input jpeg Image: %s %dx%d", missing, 128, 96);
        status("missing raw file", Lupex.addPicFromRawFile(missing, 128, 96, 16, 1), 2);
        expect("input yuv Image: %s %dx%d", missing, 128, 96);
        status("missing folder", FeatureLupex.addPicFromFolder(missing, 128, 96), 2);
        expect("inputFolder: %s %dx%d", missing, 128, 96);
        expect("Can't open directory: %s", missing);

        // JPEG frames from a file and from bytes; the bytes stay as they were.
        status("jpeg file", Lupex.addPicFromFile(jpegPath, 128, 96), 0);
        expect("input jpeg Image: %s %dx%d", jpegPath, 128, 96);
        decodeLines();
        ++frames;
        byte[] copy = jpeg.clone();
        status("jpeg bytes", FeatureLupex.addPicFromJpegBuffer(jpeg, 64, 48), 0);
        expect("jpeg buffer length: %d", jpeg.length);
        decodeLines();
        expect("ReleaseByteArrayElements");
        check("jpeg bytes unchanged", Arrays.equals(jpeg, copy));
        ++frames;

        // Bytes that are no JPEG, and a JPEG cut inside its headers: the
        // decoder's status.
        byte[][] broken = {"no picture here".getBytes(), Arrays.copyOf(jpeg, 200)};
        for (byte[] bytes : broken) {
            int decodeStatus = FeatureLupex.addPicFromJpegBuffer(bytes, 128, 96);
            check("broken jpeg refused", decodeStatus != 0);
            expect("jpeg buffer length: %d", bytes.length);
            decodeLines();
            expect("error : MdBitmapLoad fail %d", decodeStatus);
            expect("ReleaseByteArrayElements");
        }

        // Raw frames: aligned pitch and rows, then the refusals.
        int need = 1008 * 752 + 1008 * 375;
        byte[] raw = pattern(need);
        byte[] rawCopy = raw.clone();
        status("raw nv21", FeatureLupex.addPicFromRawBuffer(raw, 1000, 750, 16, 1), 0);
        expect("raw buffer length: %d", need);
        expect("ReleaseByteArrayElements");
        rawLines(1000, 750, 16, 1, 1008, 752);
        expect("mImageFormat: OSVL_PAF_NV21");
        check("raw bytes unchanged", Arrays.equals(raw, rawCopy));
        ++frames;
        int[][] refused = {
            // width, height, align, format, length, pitch (0: not logged), rows
            {1000, 750, 16, 2, need, 1008, 752},
            {1000, 750, 16, 1, need - 1, 1008, 752},
            {64, 47, 1, 1, 64 * 47 + 64 * 23, 64, 47},
            {1000, 750, 0, 1, need, 0, 0},
            {0, 750, 16, 1, need, 0, 0},
            {65536, 65536, 1, 1, 64, 0, 0},
        };
        for (int[] c : refused) {
            status("raw " + Arrays.toString(c),
                    FeatureLupex.addPicFromRawBuffer(pattern(c[4]), c[0], c[1], c[2], c[3]), 2);
            expect("raw buffer length: %d", c[4]);
            expect("ReleaseByteArrayElements");
            expect("BuildOSVLOFFSCREENDirectly: (w:%d, h:%d, align:%d, imgFmt: %d)", c[0], c[1],
                    c[2], c[3]);
            if (c[5] != 0) {
                expect("BuildOSVLOFFSCREENDirectly: (nPitchWidth0:%d, nPitchHeight0:%d)", c[5],
                        c[6]);
            }
            expect("error : BuildOSVLOFFSCREENDirectly fail 2");
        }
        Path nv12 = work.resolve("frame.nv12");
        Files.write(nv12, pattern(160 * 128 * 3 / 2));
        status("raw file", Lupex.addPicFromRawFile(nv12.toString(), 160, 120, 16, 0), 0);
        expect("input yuv Image: %s %dx%d", nv12, 160, 120);
        rawLines(160, 120, 16, 0, 160, 128);
        expect("mImageFormat: OSVL_PAF_NV12");
        ++frames;

        // Folders: one of subfolders only, one of two frames.
        Path subs = work.resolve("subs");
        Files.createDirectories(subs.resolve("a"));
        Files.createDirectories(subs.resolve("b"));
        status("folder of folders", FeatureLupex.addPicFromFolder(subs.toString(), 128, 96), 0);
        expect("inputFolder: %s %dx%d", subs, 128, 96);
        Path folder = work.resolve("frames");
        Files.createDirectories(folder.resolve("nested"));
        Files.write(folder.resolve("1.jpg"), jpeg);
        Files.write(folder.resolve("2.jpg"), jpeg);
        status("folder", FeatureLupex.addPicFromFolder(folder.toString(), 128, 96), 0);
        expect("inputFolder: %s %dx%d", folder, 128, 96);
        decodeLines();
        decodeLines();
        frames += 2;

        // Up to ten frames, then every add path answers 5.
        while (frames < 10) {
            status("filling", Lupex.addPicFromFile(jpegPath, 128, 96), 0);
            expect("input jpeg Image: %s %dx%d", jpegPath, 128, 96);
            decodeLines();
            ++frames;
        }
        status("11th file", Lupex.addPicFromFile(jpegPath, 128, 96), 5);
        expect("input jpeg Image: %s %dx%d", jpegPath, 128, 96);
        status("11th raw file", Lupex.addPicFromRawFile(nv12.toString(), 160, 120, 16, 0), 5);
        expect("input yuv Image: %s %dx%d", nv12, 160, 120);
        status("11th from folder", FeatureLupex.addPicFromFolder(folder.toString(), 128, 96), 5);
        expect("inputFolder: %s %dx%d", folder, 128, 96);
        status("11th jpeg bytes", FeatureLupex.addPicFromJpegBuffer(jpeg, 128, 96), 5);
        expect("jpeg buffer length: %d", jpeg.length);
        expect("ReleaseByteArrayElements");
        status("11th raw bytes", FeatureLupex.addPicFromRawBuffer(raw, 1000, 750, 16, 1), 5);
        expect("raw buffer length: %d", need);
        expect("ReleaseByteArrayElements");

        // A null path keeps the frames.
        FeatureLupex.makeLupex(null, 2.0f);
        expect("=== makeLupex ===");
        status("still full", Lupex.addPicFromFile(jpegPath, 128, 96), 5);
        expect("input jpeg Image: %s %dx%d", jpegPath, 128, 96);

        // Frames of mixed sizes and formats: the engine refuses them, nothing
        // is written, and the table is emptied.
        Path mixed = work.resolve("refused.jpg");
        FeatureLupex.makeLupex(mixed.toString(), 2.0f);
        makeHead(mixed, 10, 128, 96);
        expectPrefix("Lupex OTV_Enhancement: (");
        expect("error : OTV_Enhancement fail 2");
        for (int i = 0; i < 10; ++i) expect("MMemFree gOffscreens[%d]", i);
        check("nothing written", !Files.exists(mixed));

        // A clean burst of three JPEG frames (file, bytes, folder of one),
        // made last. The last raw frame was NV12, so the output is NV12.
        status("burst file", Lupex.addPicFromFile(jpegPath, 128, 96), 0);
        expect("input jpeg Image: %s %dx%d", jpegPath, 128, 96);
        decodeLines();
        status("burst bytes", FeatureLupex.addPicFromJpegBuffer(jpeg, 128, 96), 0);
        expect("jpeg buffer length: %d", jpeg.length);
        decodeLines();
        expect("ReleaseByteArrayElements");
        Path single = work.resolve("single");
        Files.createDirectories(single);
        Files.write(single.resolve("frame.jpg"), jpeg);
        status("burst folder", FeatureLupex.addPicFromFolder(single.toString(), 128, 96), 0);
        expect("inputFolder: %s %dx%d", single, 128, 96);
        decodeLines();
        Path zoomed = work.resolve("zoomed.jpg");
        FeatureLupex.makeLupex(zoomed.toString(), 2.0f);
        makeHead(zoomed, 3, 128, 96);
        expectPrefix("Lupex OTV_Enhancement: (");
        expect("YUVToJpeg start, %dx%d", 128, 96);
        expect("ReadYUVFileToBitmap, YUV->Bitmap");
        expect("ReadYUVFileToBitmap NV12");
        expect("MStreamOpenFromFile, open JPEG");
        expect("MdBitmapSave, Bitmap(YUV)->JPEG");
        expect("Lupex YUVToJpeg end");
        expect("MdBitmapFree bmpYUV");
        for (int i = 0; i < 3; ++i) expect("MMemFree gOffscreens[%d]", i);
        System.out.println("OUTPUT " + zoomed + " 128 96");

        System.out.println(failures == 0 ? "DONE" : "FAILED " + failures);
        System.exit(failures == 0 ? 0 : 1);
    }
}
