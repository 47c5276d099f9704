package com.kelto.camera.shotdeck;

/**
 * The camera's zoom feature over libLupex: frames of a burst from a folder,
 * JPEG bytes or raw NV21/NV12 bytes, then one zoomed JPEG. The add methods
 * return the library's status (0 taken; 5 table full or argument missing; 2 bad
 * geometry or unreadable input; otherwise the decoder's status). The library
 * copies what it keeps: the arrays are only read during the call.
 */
public final class FeatureLupex {
    static {
        System.loadLibrary("Lupex");
    }

    private FeatureLupex() {}

    /** Every regular file of the folder, as JPEG frames of width x height. */
    public static native int addPicFromFolder(String folder, int width, int height);

    /** A JPEG held in memory, decoded at width x height. */
    public static native int addPicFromJpegBuffer(byte[] jpeg, int width, int height);

    /**
     * A raw frame: format 1 NV21, 0 NV12; row pitch and luma height are width
     * and height rounded up to a multiple of align.
     */
    public static native int addPicFromRawBuffer(byte[] frame, int width, int height, int align,
            int format);

    /**
     * Runs the zoom engine over the frames added so far and writes the result,
     * the centre of the first frame enlarged zoom times to that frame's size,
     * as a JPEG file at outputPath; the frames are then released. The library's
     * log reports the outcome.
     */
    public static native void makeLupex(String outputPath, float zoom);
}
