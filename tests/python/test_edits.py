"""Edited documents are checked before they become files: an inconsistent
one raises InconsistentEdit naming every problem, unless force=True."""

from __future__ import annotations

import json
import re
from typing import Any, Callable

import pytest

import zarv

Edit = Callable[[dict[str, Any]], None]


def edited(text: str, edit: Edit) -> str:
    document = json.loads(text)
    edit(document)
    return json.dumps(document)


def extra_tile(d: dict[str, Any]) -> None:
    d["map_bodies"][1]["tiles"].append(32)


def wider_body_and_a_record_count(d: dict[str, Any]) -> None:
    d["header"]["n_records"][0] += 6
    d["map_bodies"][0]["width"] += 1


def hit_points_above_maximum(d: dict[str, Any]) -> None:
    champion = d["gameplay"]["champions"][1]
    champion["cur_hp"] = champion["max_hp"] + 1


def party_off_the_maps(d: dict[str, Any]) -> None:
    d["gameplay"]["savegamebuffer"]["player_map"] = 9


def party_outside_its_map(d: dict[str, Any]) -> None:
    d["gameplay"]["savegamebuffer"]["player_x"] = 31


def hero_flag_and_a_champion_less(d: dict[str, Any]) -> None:
    d["gameplay"]["champions"][0]["heroflag"] ^= 1
    d["gameplay"]["champions"].pop()


CASES = [
    (zarv.dungeon_to_json, zarv.dungeon_from_json, zarv.dungeon_json_problems, "dungeon-le.dat", extra_tile,
     ["map 1: 21 tiles for 5 x 4 squares (20)", "the written file reads back differently from line "]),
    (zarv.dungeon_to_json, zarv.dungeon_from_json, zarv.dungeon_json_problems, "dungeon-be.dat",
     wider_body_and_a_record_count,
     ["records of type 0: the header says 7, the document lists 1",
      "map 0: the body says 9 x 6 squares, its descriptor 8 x 6 (the descriptor is what the file keeps)"]),
    (zarv.save_to_json, zarv.save_from_json, zarv.save_json_problems, "save-dos.dat", hit_points_above_maximum,
     ["gameplay.champions[1] (VESSA): cur_hp 65 is above max_hp 64"]),
    (zarv.save_to_json, zarv.save_from_json, zarv.save_json_problems, "save-mac.dat", party_off_the_maps,
     ["gameplay.savegamebuffer.player_map: the party is on map 9, but the savegame has "]),
    (zarv.save_to_json, zarv.save_from_json, zarv.save_json_problems, "save-beta.dat", party_outside_its_map,
     ["gameplay.savegamebuffer: the party stands at (31, 0), outside map 0 (7 x 1 squares)"]),
    (zarv.save_to_json, zarv.save_from_json, zarv.save_json_problems, "save-dos.dat", hero_flag_and_a_champion_less,
     ["gameplay.champions: 3 listed, but savegamebuffer.heros_in_party_raw counts 4; the game reads as many as it "
      "counts",
      "the written file reads back differently from line "]),
]  # fmt: skip


@pytest.mark.parametrize("to_json, from_json, problems, name, edit, expected", CASES,
                         ids=[case[4].__name__ for case in CASES])
def test_an_inconsistent_edit_is_refused_naming_every_problem(to_json, from_json, problems, name, edit, expected,
                                                              samples) -> None:
    text = edited(to_json(samples[name]), edit)
    listed = json.loads(problems(text))
    for reason in expected:
        assert any(problem.startswith(reason) for problem in listed), (reason, listed)
    with pytest.raises(zarv.InconsistentEdit) as refused:
        from_json(text)
    assert refused.value.problems == listed
    assert all(f"\n  {problem}" in str(refused.value) for problem in listed)
    # Forced, the document is written as it stands: what the export gives.
    assert from_json(text, force=True) == from_json(text.encode(), force=True)


@pytest.mark.parametrize("name", ["dungeon-le.dat", "dungeon-be.dat"])
def test_an_unedited_or_consistent_dungeon_has_no_problem(name, samples) -> None:
    text = zarv.dungeon_to_json(samples[name])
    assert zarv.dungeon_json_problems(text) == "[]"

    def tile(d: dict[str, Any]) -> None:
        d["map_bodies"][0]["tiles"][1] ^= 0x20

    changed = edited(text, tile)
    assert zarv.dungeon_json_problems(changed) == "[]"
    assert zarv.dungeon_from_json(changed) != samples[name]


@pytest.mark.parametrize("name", ["save-dos.dat", "save-mac.dat", "save-beta.dat"])
def test_an_unedited_or_healed_savegame_has_no_problem(name, samples) -> None:
    text = zarv.save_to_json(samples[name])
    assert zarv.save_json_problems(text) == "[]"

    def heal(d: dict[str, Any]) -> None:
        for champion in d["gameplay"]["champions"]:
            champion["cur_hp"] = champion["max_hp"]

    assert zarv.save_json_problems(edited(text, heal)) == "[]"
    assert zarv.save_from_json(edited(text, heal)) != samples[name]


def test_a_document_that_does_not_convert_raises_its_family_not_the_check(samples) -> None:
    summary = zarv.save_info_json(samples["save-dos.dat"])
    for force in (False, True):
        with pytest.raises(zarv.SavegameError, match="^wrong SaveDump variant for this operation$"):
            zarv.save_from_json(summary, force=force)
    with pytest.raises(zarv.DungeonError, match="^input is not valid UTF-8 JSON$"):
        zarv.dungeon_json_problems(b"\xff")
    with pytest.raises(zarv.SavegameError, match="^missing field `format` at line 1 column 2$"):
        zarv.save_json_problems("{}")


@pytest.mark.parametrize(
    "to_dict, from_dict, name",
    [(zarv.dungeon_to_dict, zarv.dungeon_from_dict, "dungeon-be.dat"),
     (zarv.save_to_dict, zarv.save_from_dict, "save-mac.dat")],
)  # fmt: skip
def test_documents_as_dicts_write_back_byte_for_byte_and_are_checked(to_dict, from_dict, name, samples) -> None:
    document = to_dict(samples[name])
    assert isinstance(document, dict)
    assert from_dict(document) == samples[name]
    if "map_bodies" in document:
        extra_tile(document)
    else:
        party_off_the_maps(document)
    with pytest.raises(zarv.InconsistentEdit):
        from_dict(document)
    assert from_dict(document, force=True) != samples[name]


def test_champion_names_are_read_and_set_as_text(samples) -> None:
    document = zarv.save_to_dict(samples["save-dos.dat"])
    champion = document["gameplay"]["champions"][1]
    assert (champion["name"], champion["title"]) != ("", "")
    champion["name"], champion["title"] = "HAWK", "THE FEARLESS"
    renamed = zarv.save_to_dict(zarv.save_from_dict(document))["gameplay"]["champions"][1]
    assert (renamed["name"], renamed["title"]) == ("HAWK", "THE FEARLESS")

    champion["name"] = "TOO LONG"
    with pytest.raises(zarv.SavegameError,
                       match=r"field `gameplay\.champions\[1\]\.name`: \"TOO LONG\" is not a name the game can show: "
                             r"at most 7 printable ASCII characters"):
        zarv.save_from_dict(document)


def test_a_misspelt_key_is_refused_with_the_key_meant(samples) -> None:
    for to_dict, from_dict, name, edit, meant in (
            (zarv.save_to_dict, zarv.save_from_dict, "save-dos.dat",
             lambda d: d["gameplay"]["champions"][0].update(curhp=120), ".gameplay.champions[0].curhp"),
            (zarv.dungeon_to_dict, zarv.dungeon_from_dict, "dungeon-le.dat",
             lambda d: d["header"].update(n_recrods=[]), ".header.n_recrods")):
        document = to_dict(samples[name])
        edit(document)
        with pytest.raises(zarv.InconsistentEdit, match=re.escape(f"unknown key `{meant}`")):
            from_dict(document)
        assert from_dict(document, force=True) == samples[name]


def test_every_json_function_has_its_dict_twin(samples) -> None:
    dungeon = zarv.dungeon_to_dict(samples["dungeon-le.dat"])
    save = zarv.save_to_dict(samples["save-dos.dat"])
    assert zarv.dungeon_dict_problems(dungeon) == [] and zarv.save_dict_problems(save) == []
    extra_tile(dungeon)
    hit_points_above_maximum(save)
    assert zarv.dungeon_dict_problems(dungeon)[0] == "map 1: 21 tiles for 5 x 4 squares (20)"
    assert zarv.save_dict_problems(save) == ["gameplay.champions[1] (VESSA): cur_hp 65 is above max_hp 64"]
    project = zarv.dungeon_voproject_dict(samples["dungeon-le.dat"])
    assert project == json.loads(zarv.dungeon_voproject_json(samples["dungeon-le.dat"]))
    # dir() shows the API, not the names the package imports for itself.
    assert dir(zarv) == sorted(zarv.__all__) and "cast" not in dir(zarv)
