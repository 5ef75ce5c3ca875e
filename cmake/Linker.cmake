# lld links the large JUCE objects much faster than bfd.
find_program(LLD_PROGRAM ld.lld)
if(LLD_PROGRAM)
    add_link_options("-fuse-ld=lld")
endif()
