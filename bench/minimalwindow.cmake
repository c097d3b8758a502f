# The reference of bench/startup.sh: a widgets application with one Qt Quick window of one text,
# built like the program.
add_executable(pellaris-minimal-window minimalwindow.cpp)
target_link_libraries(pellaris-minimal-window PRIVATE Qt6::Widgets Qt6::Gui Qt6::Qml Qt6::Quick)
set_target_properties(pellaris-minimal-window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/bench)
