package com.example.lupex;

/**
 * Adds frames of a burst from files to libLupex's frame table. Every method
 * returns the library's status: 0 when the frame was taken, 5 when the table
 * already holds ten frames or an argument is missing, 2 when the file cannot be
 * read, otherwise the decoder's status. The frames wait until
 * {@link com.kelto.camera.shotdeck.FeatureLupex#makeLupex} writes the result.
 */
public final class Lupex {
    static {
        System.loadLibrary("Lupex");
    }

    private Lupex() {}

    /** A JPEG file, decoded at width x height. */
    public static native int addPicFromFile(String path, int width, int height);

    /**
     * A raw frame file: format 1 NV21, 0 NV12; row pitch and luma height are
     * width and height rounded up to a multiple of align.
     */
    public static native int addPicFromRawFile(String path, int width, int height, int align,
            int format);
}
