rem Shaders of the fixture game
subshader "Wall" StandardMesh/Default
   texture "textures/buildings/wall";
   twosided false;
subshader "Bark"
   texture "textures/trees/bark";
