/* libLupex camera front end: the Java native methods of
   com.example.lupex.Lupex and com.kelto.camera.shotdeck.FeatureLupex (static
   methods; the class argument is not used). The Java VM binds them by name.
   Declared only where the JDK's <jni.h> is on the include path.

   Strings are taken with GetStringUTFChars and byte arrays with
   GetByteArrayElements (both given back before the method returns; the
   library never keeps or frees the VM's memory). A NULL argument, or a NULL
   string from the VM, gives 5. */
#ifndef LUPEX_FRONTEND_LUPEX_JNI_H
#define LUPEX_FRONTEND_LUPEX_JNI_H

#if defined(__has_include)
#if __has_include(<jni.h>)
#include <jni.h>
#endif
#endif

#include "platform/platform.h"

#ifdef JNIEXPORT
LUPEX_BEGIN_DECLS

/* com.example.lupex.Lupex.addPicFromRawFile(String path, int width,
   int height, int align, int format): addPicFromRawFile. */
LUPEX_API jint JNICALL Java_com_example_lupex_Lupex_addPicFromRawFile(JNIEnv* env, jclass cls,
                                                                      jstring path, jint width,
                                                                      jint height, jint align,
                                                                      jint format);
/* com.example.lupex.Lupex.addPicFromFile(String path, int width, int height):
   addPicFromFile. */
LUPEX_API jint JNICALL Java_com_example_lupex_Lupex_addPicFromFile(JNIEnv* env, jclass cls,
                                                                   jstring path, jint width,
                                                                   jint height);
/* FeatureLupex.addPicFromFolder(String folder, int width, int height): every
   regular file of the folder, in the directory's order, through
   addPicFromFile; the first refusal ends the walk and is returned. 2 when
   the folder cannot be opened or a name does not fit 255 bytes. */
LUPEX_API jint JNICALL Java_com_kelto_camera_shotdeck_FeatureLupex_addPicFromFolder(
    JNIEnv* env, jclass cls, jstring folder, jint width, jint height);
/* FeatureLupex.addPicFromJpegBuffer(byte[] jpeg, int width, int height):
   addPicFromBuffer over the array's bytes; 4 when the VM gives no elements. */
LUPEX_API jint JNICALL Java_com_kelto_camera_shotdeck_FeatureLupex_addPicFromJpegBuffer(
    JNIEnv* env, jclass cls, jbyteArray jpeg, jint width, jint height);
/* FeatureLupex.addPicFromRawBuffer(byte[] frame, int width, int height,
   int align, int format): a copy of the array added by addPicFromRawBuffer;
   2 when the array is shorter than the frame's geometry needs, the copy
   cannot be made or the VM gives no elements. */
LUPEX_API jint JNICALL Java_com_kelto_camera_shotdeck_FeatureLupex_addPicFromRawBuffer(
    JNIEnv* env, jclass cls, jbyteArray frame, jint width, jint height, jint align, jint format);
/* FeatureLupex.makeLupex(String outputPath, float zoom): doLupex over the
   collected frames, then the frames are freed and the table is emptied. A
   NULL path keeps the frames for a later call. */
LUPEX_API void JNICALL Java_com_kelto_camera_shotdeck_FeatureLupex_makeLupex(JNIEnv* env,
                                                                             jclass cls,
                                                                             jstring outputPath,
                                                                             jfloat zoom);

LUPEX_END_DECLS
#endif

#endif
