# A fresh data folder for every stress check, whose maker-wide settings turn the news
# download off: the checks never contact the news server.
#   cmake -DDATA=<folder> -DCHECKS=<check>,<check>,... -P StressData.cmake
file(REMOVE_RECURSE "${DATA}")
string(REPLACE "," ";" checks "${CHECKS}")
foreach(check IN LISTS checks)
    file(WRITE "${DATA}/${check}/Zembrot/Settings/Zembrot.zbs" "<ZEMBROT_GLOBAL_SETTINGS ZB-pn1=\"0\"/>\n")
endforeach()
