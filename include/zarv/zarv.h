/*
 * zarv: converters for the data files of a classic dungeon role-playing game
 * and its MS-DOS, Macintosh and FM-Towns releases.
 *
 * Every converting function takes one input file as (data, len) and returns
 * a ZarvBuffer by value:
 *   - success: error == NULL, data points to len output bytes (not
 *     NUL-terminated, also when the output is text); when len == 0, data is
 *     non-NULL but points to no storage and must not be read.
 *   - failure: data == NULL, len == 0, error is a NUL-terminated UTF-8
 *     message.
 * The library owns all three allocations: pass the record to
 * zarv_buffer_free() exactly once. A NULL data pointer is read as an empty
 * input, whatever len says; otherwise data must address len readable bytes,
 * which are only read during the call. No function keeps state between
 * calls, so all may run concurrently on different inputs, and a buffer may
 * be freed from any thread. No failure, not even an internal one, reaches
 * the caller as a crash: it comes back as an error message.
 */
#ifndef ZARV_ZARV_H
#define ZARV_ZARV_H

#include <stddef.h>
#include <stdint.h>

#include "zarv/limits.h"
#include "zarv/version.h"

#if defined(_WIN32)
#define ZARV_API __declspec(dllexport)
#else
#define ZARV_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZarvBuffer {
  uint8_t *data; /* output bytes, or NULL on failure */
  size_t len;    /* number of output bytes; 0 on failure */
  char *error;   /* NUL-terminated message on failure, NULL on success */
} ZarvBuffer;

/* The library version, "MAJOR.MINOR.PATCH" (ZARV_VERSION for the header
 * in hand): a static string, never to be freed. */
ZARV_API const char *zarv_version(void);

/* Releases a result buffer; a record with all fields NULL or 0 does nothing. */
ZARV_API void zarv_buffer_free(ZarvBuffer buf);

/* One of the limits of zarv/limits.h, by its name in lower case without the
 * prefix ("max_song_seconds", "max_gain_db", "output_ratio",
 * "max_image_side"), for hosts that cannot read the header's macros; 0 for
 * a name it does not know or NULL. */
ZARV_API double zarv_limit(const char *name);

/* A dungeon file (either byte order, detected from its header) as the
 * lossless JSON document: every structure in readable form and the tile
 * data block as Base64. */
ZARV_API ZarvBuffer zarv_dungeon_to_json(const uint8_t *data, size_t len);

/* The lossless JSON document back to the dungeon file, byte for byte. The
 * input must be UTF-8 ("input is not valid UTF-8 JSON" otherwise). */
ZARV_API ZarvBuffer zarv_dungeon_from_json(const uint8_t *data, size_t len);

/* What an edited lossless dungeon document would lose or garble, as a JSON
 * array of strings, one per problem ("[]" when there is none): header counts
 * that its lists contradict ("map 1: 21 tiles for 5 x 4 squares (20)"), a
 * body whose size is not its descriptor's, and a file that would read back
 * differently (where the two first part). zarv_dungeon_from_json writes such
 * a document as it stands; a host that checks first can refuse the edit.
 * The input must be UTF-8. Fails as zarv_dungeon_from_json does on the same
 * text. */
ZARV_API ZarvBuffer zarv_dungeon_json_problems(const uint8_t *data, size_t len);

/* A dungeon file (either byte order) as an editor-project JSON document:
 * the party start, each map as a text grid of tile bytes ("tiles", two hex
 * digits per square, column by column) with the position in "objs" of each
 * square's first object ("tileObjRefs", -1 for none) and its named
 * properties, and "objs", every object reachable from a square, decoded and
 * listed depth first with "nextObjRef" and "childObjRef" positions. Besides
 * the dungeon parse errors it fails with "cycle detected in OID chain at oid
 * 0x...." when an object is reached twice, "oid 0x.... (category C, index
 * I) past n_records[C] = N" for a reference past the records, and
 * "dangling tile object at map M (X, Y): column entry is FREE or END". */
ZARV_API ZarvBuffer zarv_dungeon_voproject_json(const uint8_t *data, size_t len);

/* A savegame (DOS retail, Macintosh retail or DOS beta, detected from its
 * header) as a self-contained JSON document: "variant", the header, the
 * embedded dungeon header ("dungeon_state"), the gameplay sections as named
 * values ("gameplay": the save-game buffer with the party position, the
 * globals, one entry per champion with its hit points, stamina, mana, food
 * and water, the effects record and the timers) and every other section as
 * Base64 ("raw"). Fails with "unrecognized savegame: no byte order or
 * variant predicate matched" when no variant fits the header, with the
 * layout's message (for example "vosave truncated: ...") when the file is
 * cut short, or with the bit-stream codec's message when the gameplay
 * sections do not decode. */
ZARV_API ZarvBuffer zarv_save_to_json(const uint8_t *data, size_t len);

/* The self-contained JSON document back to the savegame, byte for byte, in
 * the byte order of its "variant"; edited values are written at their
 * places (only the bits the format stores survive). The input must be UTF-8
 * ("input is not valid UTF-8 JSON" otherwise). Fails with the JSON reader's
 * "... at line L column C", "wrong SaveDump variant for this operation" for
 * a summary document, "base64 decode: ...", "field `F`: expected N bytes,
 * got M", when a section's length no longer fits the dungeon header, or with
 * "source buffer too short: need N bytes, got M" (both counted in bits) when
 * the gameplay sections grew past the old bit stream. The champion and timer
 * lists are written as they stand, also when the save-game buffer counts
 * another number (the rest of the old stream follows from the new length).
 * Nothing is returned on failure. */
ZARV_API ZarvBuffer zarv_save_from_json(const uint8_t *data, size_t len);

/* What an edited savegame document would lose or garble, as a JSON array of
 * strings, one per problem ("[]" when there is none): dungeon header counts
 * that the sections contradict, champion or timer lists that the save-game
 * buffer counts differently, impossible values (the party on a map the
 * savegame does not hold or outside its map, hit points above their
 * maximum), and a file that would read back differently (an edit of a value
 * the file does not keep, such as the shown-only hero flag). The input must
 * be UTF-8. Fails as zarv_save_from_json does on the same text. */
ZARV_API ZarvBuffer zarv_save_json_problems(const uint8_t *data, size_t len);

/* A savegame summarised as JSON: the same document as zarv_save_to_json
 * without the Base64 sections ("raw"), so it cannot be turned back into a
 * file. Fails as zarv_save_to_json does. */
ZARV_API ZarvBuffer zarv_save_info_json(const uint8_t *data, size_t len);

/* Graphics archive header as JSON: format_version, byte_order ("LE" or
 * "BE") and entry_count, read from the first four bytes only. */
ZARV_API ZarvBuffer zarv_graphics_header_json(const uint8_t *data, size_t len);

/* Every image record of a graphics archive as a JSON array, in index order,
 * each class key once: {"cls1", "cls2", "cls4", "item" (the payload's item
 * number), "width", "height" (from the payload's header; null when it is
 * cut short), "payload" (the form it is stored in: "C4towns", "FmTownsU4",
 * "Bits4", "Bits8", "LZ77 mode 2", "LZ77 mode 3", "4-bit body", or
 * "truncated"), "underlay" (the item it is drawn over, or null)}. Fails with
 * the archive's error when the archive does not parse. */
ZARV_API ZarvBuffer zarv_graphics_list_json(const uint8_t *data, size_t len);

/* One image of a graphics archive as a PNG file (8-bit RGB), chosen by its
 * class numbers (cls1, cls2, cls4); only the low 8 bits of each count. The
 * image is drawn over its chain of underlays and coloured with the palette
 * the archive assigns it. Fails with the archive's parse error, with
 * "graphics image decode failed: ..." when a payload does not decode, and
 * with "no image record for the requested (cls1, cls2, cls4) tuple" when
 * there is no image to draw: no record of these numbers, an item or an
 * underlay missing, or no palette that fits (`zarv graphics png` says which).
 * An image of zero width or height gives the internal-error message. */
ZARV_API ZarvBuffer zarv_graphics_decode_png(const uint8_t *data, size_t len, uint8_t cls1, uint8_t cls2, uint8_t cls4);

/* The graphics archive with image (cls1, cls2, cls4) replaced by the PNG
 * file png (png_len bytes; a null png is empty): the whole new archive file.
 * The PNG (grey, RGB, RGBA or indexed, 8 bits per channel or fewer, not
 * interlaced) must be the image's size and use only colours of the image's
 * palette; over an underlay, pixels equal to the underlay's (or fully
 * transparent) show it. The image keeps its payload form; a PNG showing the
 * image unchanged gives back the input byte for byte. The new archive is
 * decoded again before it is returned. Fails with the archive's error, the
 * image errors of zarv_graphics_decode_png, "PNG does not decode: ...",
 * the size, colour ("pixel (X, Y) has colour #rrggbb, which is not in the
 * image's palette ...") and transparency refusals, or "item N is B bytes,
 * more than the 65535 its size field can hold". */
ZARV_API ZarvBuffer zarv_graphics_replace_png(const uint8_t *data, size_t len, uint8_t cls1, uint8_t cls2, uint8_t cls4,
                                              const uint8_t *png, size_t png_len);

/* The music container's kind as bare text (no quotes, no newline): "hmp",
 * "mod" (ProTracker, "M.K." at 1080), "modplayer41a" (packed with The
 * Player 4.1A) or "smf" (Standard MIDI File). Fails on fewer than 8 bytes
 * or unknown magic bytes. */
ZARV_API ZarvBuffer zarv_music_detect(const uint8_t *data, size_t len);

/* An HMP song converted to a format-1 Standard MIDI File (60 ticks per
 * quarter note, the song's tempo at the start of the first track). Fails
 * with the reader's message on a damaged or non-HMP input. */
ZARV_API ZarvBuffer zarv_music_hmp_to_smf(const uint8_t *data, size_t len);

/* A Standard MIDI File (format 0 or 1, any division, running status) as an
 * HMP song of version "013195": the inverse of zarv_music_hmp_to_smf, which
 * gives a file it wrote back byte for byte after this conversion. Times go
 * to the nearest of the song's 60 ticks per quarter note (a time-code file
 * plays at 120 quarter notes a minute, its tempo events ignored); the tempo
 * at the start becomes the song's; the sequencer-specific events
 * zarv_music_hmp_to_smf writes for loop markers become those events again.
 * System messages, which no HMP event holds, fail the call ("HMP cannot
 * hold track T event E ...") unless drop_unsupported is not 0, when they
 * are left out. Fails with "MIDI file invalid: ..." naming the track, event
 * and offset of a damaged file, and with "HMP cannot hold a format-2 MIDI
 * file ...". */
ZARV_API ZarvBuffer zarv_music_smf_to_hmp(const uint8_t *data, size_t len, uint8_t drop_unsupported);

/* A four-channel ProTracker module ("M.K." at offset 1080) packed as a
 * Player 4.1A module ("P41A"): the inverse of the conversion inside
 * zarv_music_render_mod_wav, which plays both the same. The title, sample
 * names, order table (each position gets its own pattern), restart byte and
 * unused sample slots are not kept. Fails with "module cannot be packed:
 * ..." giving the reason, a note naming its pattern, row and channel. */
ZARV_API ZarvBuffer zarv_music_mod_to_p41a(const uint8_t *data, size_t len);

/* A tracker module rendered to a WAV file: 16-bit stereo PCM at 44,100 Hz,
 * one pass through song 0, channels panned left, right, right, left. Takes
 * a module packed with The Player 4.1A ("P41A") or a four-channel
 * ProTracker module ("M.K." at offset 1080). Fails on fewer than 8 bytes,
 * an HMP song or MIDI file, unknown magic bytes, a damaged packed module,
 * or a module the player refuses ("not a ProTracker module: ..."). A song
 * the player expects to play longer than ZARV_MAX_SONG_SECONDS (one hour)
 * fails before it is played with "song too long: S s, at most 3600.0 s
 * allowed", and one that outlasts the estimate stops there the same way
 * ("song too long: more than ..."); zarv_music_render_mod_wav_with renders
 * longer songs when asked. Memory grows with the rendering, not with the
 * song's estimate. */
ZARV_API ZarvBuffer zarv_music_render_mod_wav(const uint8_t *data, size_t len);

/* zarv_music_render_mod_wav with settings. gain_db (from -ZARV_MAX_GAIN_DB
 * to ZARV_MAX_GAIN_DB) scales the player's mix before it is rounded and clipped to 16 bits: four
 * channels at full level clip, and -6 gives them room; 0 gives the same file
 * as zarv_music_render_mod_wav. max_seconds refuses a song the player
 * expects to play longer ("song too long: S s, at most L s allowed") and
 * stops one that outlasts the estimate: 0 applies the default limit,
 * ZARV_MAX_SONG_SECONDS, as zarv_music_render_mod_wav does; a larger value
 * is the host asking for longer songs, and INFINITY (math.h) sets no limit
 * but the WAV file's (over 4 GiB of samples, about 6.8 hours: "song too
 * long: S s, at most L s fit in a WAV file"). A negative or NaN max_seconds
 * fails. When clipped_samples is not NULL, it receives the number
 * of samples (left and right counted apart) that the mix put at full scale,
 * where it clipped, or 0 when the call fails. Settings out of range fail
 * with a message naming them. */
ZARV_API ZarvBuffer zarv_music_render_mod_wav_with(const uint8_t *data, size_t len, double gain_db, double max_seconds,
                                                   uint64_t *clipped_samples);

/* A Macintosh 'snd ' resource (format 2, standard sound header: the payload
 * as zarv_resfork_extract gives it) as an 8-bit mono WAV file. The samples
 * are copied unchanged; the rate is the stored 16.16 fixed-point rate
 * rounded to the nearest hertz (at most 65536). Fails on another format or
 * header encoding, a resource without a soundCmd or bufferCmd that points
 * into it, or a header or samples past its end. */
ZARV_API ZarvBuffer zarv_music_snd_to_wav(const uint8_t *data, size_t len);

/* A PCM WAV file (8 or 16 bits, 1 or 2 channels, 1 to 65535 Hz) as a
 * format-2 'snd ' resource: one bufferCmd and a standard sound header of
 * 8-bit mono samples. Stereo is averaged into mono and 16-bit samples are
 * rounded to 8 bits (halves up, the top clamped), in one rounding when
 * both apply. A sound zarv_music_snd_to_wav made comes back with the same
 * samples and rate. Fails on a file that is not RIFF WAVE integer PCM of
 * that kind, a chunk past the end, a partial frame, and a rate a sound
 * header cannot hold. */
ZARV_API ZarvBuffer zarv_music_wav_to_snd(const uint8_t *data, size_t len);

/* Every resource of a Macintosh resource fork as a JSON array of objects
 * with type_code (the four type bytes), id, name (null when the resource
 * has none) and payload_len, in the fork's order; text that is not UTF-8
 * shows U+FFFD per invalid sequence. The fork may be bare or held in an
 * AppleDouble or MacBinary file. An empty fork gives "[]". Fails when the
 * wrapper or the fork's map is damaged (two types sharing reference list
 * bytes included), and when the list would pass 64 times the input's size,
 * which only many references to one long name reach. */
ZARV_API ZarvBuffer zarv_resfork_list_json(const uint8_t *data, size_t len);

/* The payload of the first resource of the fork (bare, AppleDouble or
 * MacBinary) whose type and id match. type_code holds the four type
 * characters with the first in the most significant byte ('snd ' is
 * 0x736E6420). When none matches, fails with "resource not found for the
 * requested (type, id)" (`zarv resfork extract` names what the fork holds
 * instead); on a damaged fork as zarv_resfork_list_json. */
ZARV_API ZarvBuffer zarv_resfork_extract(const uint8_t *data, size_t len, uint32_t type_code, int16_t id);

/* The input (a bare fork, an AppleDouble or a MacBinary file) with the
 * payload of the first resource whose type and id match replaced by
 * payload, or, when none matches, with a new resource of that type and id
 * (no name, no attributes) added after the others. The wrapper is kept: an
 * AppleDouble file keeps its other entries, a MacBinary file its header
 * with the fork's length (and a valid header CRC) recomputed. Names,
 * attributes and the order of types and resources are kept and only the
 * offsets the edit moves change, so a payload replaced by itself gives
 * back the input byte for byte. type_code as for zarv_resfork_extract.
 * Fails on a damaged fork as zarv_resfork_list_json, when the payload is
 * shared with another resource, and when an offset or length of the
 * result would not fit its field. payload may be NULL when payload_len is
 * 0. */
ZARV_API ZarvBuffer zarv_resfork_replace(const uint8_t *data, size_t len, uint32_t type_code, int16_t id,
                                         const uint8_t *payload, size_t payload_len);

/* The input without the first resource whose type and id match: its
 * reference, its name and payload (unless another resource shares those
 * bytes) and its type's entry when it was the type's last. The wrapper is
 * kept as for zarv_resfork_replace. Fails as zarv_resfork_extract when
 * there is no such resource. */
ZARV_API ZarvBuffer zarv_resfork_remove(const uint8_t *data, size_t len, uint32_t type_code, int16_t id);

/* A hunk executable summarised as JSON: n_hunks, bss_and_jump_mem_size,
 * code_mem_size, data_file_size (from its type-0x10 hunk) and checksums_ok
 * (true when the header, type-0x10, type-0x11 and code checksums all hold).
 * Fails on a bad magic, a truncated header or hunk table, a hunk outside
 * the file, or a missing or short type-0x10 hunk. */
ZARV_API ZarvBuffer zarv_ovn_info_json(const uint8_t *data, size_t len);

/* Whether a hunk executable writes back byte for byte: one output byte, 1
 * when the rewritten module equals the input, 0 when it differs (payloads
 * out of order, overlapping, with gaps or trailing bytes). A module that
 * does not parse is an error, as for zarv_ovn_info_json. */
ZARV_API ZarvBuffer zarv_ovn_roundtrip_ok(const uint8_t *data, size_t len);

/* A dungeon file (either byte order) as a Tiled map (.tmj, JSON as Tiled
 * 1.8 reads and writes it): one group layer per level holding its squares
 * (a tile layer; tile byte b is gid b + 1 of the tileset
 * "dungeon-squares.tsj" beside the map) and its objects (an object layer; each
 * object's class is its kind, every field of its record a named property,
 * held objects pointing to their holder), the descriptor's fields as the
 * group's properties, and the header, the text database and records on no
 * square kept too. A file whose stored derived data disagrees with what its
 * content derives carries an "exportNote" map property saying where. */
ZARV_API ZarvBuffer zarv_dungeon_to_tiled_json(const uint8_t *data, size_t len);

/* The files beside the map: the tileset ("dungeon-squares.tsj": each tile's
 * type named, its flag bits as properties), its picture
 * ("dungeon-squares.png", the 256 tile bytes, 16 a row, 32 x 32 pixels
 * each), the project file (.tiled-project,
 * every object kind a custom class with its members and defaults) and the
 * object types file the project names ("dungeon-objecttypes.xml", the
 * same classes as Tiled 1.8 reads object types). They are the same for
 * every dungeon; the input must still be a dungeon file. */
ZARV_API ZarvBuffer zarv_dungeon_tiled_tileset_json(const uint8_t *data, size_t len);
ZARV_API ZarvBuffer zarv_dungeon_tiled_tileset_png(const uint8_t *data, size_t len);
ZARV_API ZarvBuffer zarv_dungeon_tiled_project_json(const uint8_t *data, size_t len);
ZARV_API ZarvBuffer zarv_dungeon_tiled_object_types_xml(const uint8_t *data, size_t len);

/* A Tiled map (as zarv_dungeon_to_tiled_json wrote it, edited and saved by
 * Tiled or a script) back to the dungeon file. Everything the file derives
 * is derived: each square's objects flag, object identifiers, chains,
 * the object list and columns, counts, offsets and packed descriptor
 * words; an untouched map gives back the file it came from, byte for byte.
 * A map the file cannot hold fails with every problem, joined by "; ". The
 * input must be UTF-8. */
ZARV_API ZarvBuffer zarv_dungeon_from_tiled_json(const uint8_t *data, size_t len);

/* The problems zarv_dungeon_from_tiled_json would refuse a map for, as a
 * JSON array of strings, one per problem ("[]" when there is none), each
 * naming the level, square or object (Tiled id and class) and field. */
ZARV_API ZarvBuffer zarv_dungeon_tiled_problems(const uint8_t *data, size_t len);

#ifdef __cplusplus
}
#endif

#endif /* ZARV_ZARV_H */
