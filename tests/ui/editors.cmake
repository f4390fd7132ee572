# The key editors' widget tests and a program that opens an editor over the
# shipped tables, to look at and click through by hand.
list(APPEND VEXTREL_UI_TESTS tst_onscreenkeyboard tst_keychoiceeditors)
list(APPEND VEXTREL_UI_TESTS tst_keyboardstring)
add_executable(editor_harness editor_harness.cpp)
target_link_libraries(editor_harness PRIVATE vextrel_ui)
target_compile_definitions(editor_harness PRIVATE VEXTREL_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
add_executable(string_harness string_harness.cpp)
target_link_libraries(string_harness PRIVATE vextrel_ui)
target_compile_definitions(string_harness PRIVATE VEXTREL_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
