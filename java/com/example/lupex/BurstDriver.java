package com.example.lupex;

import com.kelto.camera.shotdeck.FeatureLupex;
import java.io.File;

/**
 * Runs one burst from the command line:
 * {@code java -Djava.library.path=<dir of libLupex.so> com.example.lupex.BurstDriver
 * <output.jpg> <zoom> <width> <height> <frame.jpg | folder>...}.
 * Exits with 1 when a frame is refused or no output is written.
 */
public final class BurstDriver {
    private BurstDriver() {}

    public static void main(String[] args) {
        if (args.length < 5) {
            System.err.println(
                    "usage: BurstDriver <output.jpg> <zoom> <width> <height> <frame.jpg | folder>...");
            System.exit(2);
        }
        String output = args[0];
        float zoom = Float.parseFloat(args[1]);
        int width = Integer.parseInt(args[2]);
        int height = Integer.parseInt(args[3]);
        for (int i = 4; i < args.length; ++i) {
            File input = new File(args[i]);
            int status = input.isDirectory()
                    ? FeatureLupex.addPicFromFolder(args[i], width, height)
                    : Lupex.addPicFromFile(args[i], width, height);
            if (status != 0) {
                System.err.println(args[i] + ": status " + status);
                System.exit(1);
            }
        }
        // A file left from an earlier run must not pass for this run's result.
        File result = new File(output);
        long before = result.exists() ? result.lastModified() : -1;
        FeatureLupex.makeLupex(output, zoom);
        boolean written = result.isFile() && (before < 0 || result.lastModified() != before);
        System.exit(written ? 0 : 1);
    }
}
