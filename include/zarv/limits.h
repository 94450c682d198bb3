/*
 * The limits every zarv conversion applies unless its caller asks for
 * others. Each is defined here once: the library, its command and its
 * Python package read them from this header or from zarv_limit().
 */
#ifndef ZARV_LIMITS_H
#define ZARV_LIMITS_H

/* The longest song a module rendering gives, in seconds: one hour. A few
 * kilobytes of module can spell days of sound; a host that wants longer
 * songs passes its own max_seconds (see zarv_music_render_mod_wav_with). */
#define ZARV_MAX_SONG_SECONDS 3600

/* A module rendering's gain, in decibels, runs from minus this to this. */
#define ZARV_MAX_GAIN_DB 100

/* A conversion that writes many files out of one input (every image of an
 * archive, every resource of a fork) writes at most this many times the
 * input's size in all, and nothing when it would need more. */
#define ZARV_OUTPUT_RATIO 64

/* The widest and tallest image, in pixels: an image's size fields hold no
 * more. */
#define ZARV_MAX_IMAGE_SIDE 1023

#endif /* ZARV_LIMITS_H */
