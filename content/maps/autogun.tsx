<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="autogun" tilewidth="64" tileheight="64" tilecount="44" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="0" type="FloorTile">
  <properties>
    <property name="template" value="FloorTile"/>
  </properties>
  <image width="64" height="64" source="tiles/FloorTile.png"/>
 </tile>
 <tile id="1" type="FloorTile2">
  <properties>
    <property name="template" value="FloorTile2"/>
  </properties>
  <image width="64" height="64" source="tiles/FloorTile2.png"/>
 </tile>
 <tile id="2" type="WallTile">
  <properties>
    <property name="solid" type="bool" value="true"/>
    <property name="template" value="WallTile"/>
  </properties>
  <image width="64" height="64" source="tiles/WallTile.png"/>
 </tile>
 <tile id="3" type="WallTileTop">
  <properties>
    <property name="solid" type="bool" value="true"/>
    <property name="template" value="WallTileTop"/>
  </properties>
  <image width="64" height="64" source="tiles/WallTileTop.png"/>
 </tile>
 <tile id="4" type="FloorTown">
  <properties>
    <property name="template" value="FloorTown"/>
  </properties>
  <image width="64" height="64" source="tiles/FloorTown.png"/>
 </tile>
 <tile id="5" type="FloorTown2">
  <properties>
    <property name="template" value="FloorTown2"/>
  </properties>
  <image width="64" height="64" source="tiles/FloorTown2.png"/>
 </tile>
 <tile id="6" type="WallTown">
  <properties>
    <property name="solid" type="bool" value="true"/>
    <property name="template" value="WallTown"/>
  </properties>
  <image width="64" height="64" source="tiles/WallTown.png"/>
 </tile>
 <tile id="7" type="WallTownTop">
  <properties>
    <property name="solid" type="bool" value="true"/>
    <property name="template" value="WallTownTop"/>
  </properties>
  <image width="64" height="64" source="tiles/WallTownTop.png"/>
 </tile>
 <tile id="8" type="FloorFactory">
  <properties>
    <property name="template" value="FloorFactory"/>
  </properties>
  <image width="64" height="64" source="tiles/FloorFactory.png"/>
 </tile>
 <tile id="9" type="FloorFactory2">
  <properties>
    <property name="template" value="FloorFactory2"/>
  </properties>
  <image width="64" height="64" source="tiles/FloorFactory2.png"/>
 </tile>
 <tile id="10" type="WallFactory">
  <properties>
    <property name="solid" type="bool" value="true"/>
    <property name="template" value="WallFactory"/>
  </properties>
  <image width="64" height="64" source="tiles/WallFactory.png"/>
 </tile>
 <tile id="11" type="WallFactoryTop">
  <properties>
    <property name="solid" type="bool" value="true"/>
    <property name="template" value="WallFactoryTop"/>
  </properties>
  <image width="64" height="64" source="tiles/WallFactoryTop.png"/>
 </tile>
 <tile id="12" type="FloorCore">
  <properties>
    <property name="template" value="FloorCore"/>
  </properties>
  <image width="64" height="64" source="tiles/FloorCore.png"/>
 </tile>
 <tile id="13" type="FloorCore2">
  <properties>
    <property name="template" value="FloorCore2"/>
  </properties>
  <image width="64" height="64" source="tiles/FloorCore2.png"/>
 </tile>
 <tile id="14" type="WallCore">
  <properties>
    <property name="solid" type="bool" value="true"/>
    <property name="template" value="WallCore"/>
  </properties>
  <image width="64" height="64" source="tiles/WallCore.png"/>
 </tile>
 <tile id="15" type="WallCoreTop">
  <properties>
    <property name="solid" type="bool" value="true"/>
    <property name="template" value="WallCoreTop"/>
  </properties>
  <image width="64" height="64" source="tiles/WallCoreTop.png"/>
 </tile>
 <tile id="16" type="GateTile">
  <properties>
    <property name="solid" type="bool" value="true"/>
    <property name="template" value="GateTile"/>
  </properties>
  <image width="64" height="64" source="tiles/GateTile.png"/>
 </tile>
 <tile id="17" type="PortalLevel">
  <properties>
    <property name="template" value="PortalLevel"/>
  </properties>
  <image width="64" height="64" source="tiles/PortalLevel.png"/>
 </tile>
 <tile id="18" type="PortalMarket">
  <properties>
    <property name="template" value="PortalMarket"/>
  </properties>
  <image width="64" height="64" source="tiles/PortalMarket.png"/>
 </tile>
 <tile id="19" type="DangerZone">
  <properties>
    <property name="template" value="DangerZone"/>
  </properties>
  <image width="64" height="64" source="tiles/DangerZone.png"/>
 </tile>
 <tile id="20" type="Trap1">
  <properties>
    <property name="template" value="Trap1"/>
  </properties>
  <image width="64" height="64" source="tiles/Trap1.png"/>
 </tile>
 <tile id="21" type="Enemy_Slime">
  <properties>
    <property name="template" value="Enemy_Slime"/>
  </properties>
  <image width="64" height="64" source="tiles/Enemy_Slime.png"/>
 </tile>
 <tile id="22" type="Enemy_Zombie">
  <properties>
    <property name="template" value="Enemy_Zombie"/>
  </properties>
  <image width="64" height="64" source="tiles/Enemy_Zombie.png"/>
 </tile>
 <tile id="23" type="Enemy_Robot">
  <properties>
    <property name="template" value="Enemy_Robot"/>
  </properties>
  <image width="64" height="64" source="tiles/Enemy_Robot.png"/>
 </tile>
 <tile id="24" type="Enemy_Drone">
  <properties>
    <property name="template" value="Enemy_Drone"/>
  </properties>
  <image width="64" height="64" source="tiles/Enemy_Drone.png"/>
 </tile>
 <tile id="25" type="Enemy_Brute">
  <properties>
    <property name="template" value="Enemy_Brute"/>
  </properties>
  <image width="64" height="64" source="tiles/Enemy_Brute.png"/>
 </tile>
 <tile id="26" type="Turret_Aim">
  <properties>
    <property name="template" value="Turret_Aim"/>
  </properties>
  <image width="64" height="64" source="tiles/Turret_Aim.png"/>
 </tile>
 <tile id="27" type="Turret_Fixed">
  <properties>
    <property name="template" value="Turret_Fixed"/>
  </properties>
  <image width="64" height="64" source="tiles/Turret_Fixed.png"/>
 </tile>
 <tile id="28" type="Gem">
  <properties>
    <property name="template" value="Gem"/>
  </properties>
  <image width="64" height="64" source="tiles/Gem.png"/>
 </tile>
 <tile id="29" type="GunPartBox">
  <properties>
    <property name="template" value="GunPartBox"/>
  </properties>
  <image width="64" height="64" source="tiles/GunPartBox.png"/>
 </tile>
 <tile id="30" type="PuMoveSpeed">
  <properties>
    <property name="template" value="PuMoveSpeed"/>
  </properties>
  <image width="64" height="64" source="tiles/PuMoveSpeed.png"/>
 </tile>
 <tile id="31" type="PuFireSpeed">
  <properties>
    <property name="template" value="PuFireSpeed"/>
  </properties>
  <image width="64" height="64" source="tiles/PuFireSpeed.png"/>
 </tile>
 <tile id="32" type="PuDamageUp">
  <properties>
    <property name="template" value="PuDamageUp"/>
  </properties>
  <image width="64" height="64" source="tiles/PuDamageUp.png"/>
 </tile>
 <tile id="33" type="YellowGunPickup">
  <properties>
    <property name="template" value="YellowGunPickup"/>
  </properties>
  <image width="64" height="64" source="tiles/YellowGunPickup.png"/>
 </tile>
 <tile id="34" type="BlueGunPickup">
  <properties>
    <property name="template" value="BlueGunPickup"/>
  </properties>
  <image width="64" height="64" source="tiles/BlueGunPickup.png"/>
 </tile>
 <tile id="35" type="RedGunPickup">
  <properties>
    <property name="template" value="RedGunPickup"/>
  </properties>
  <image width="64" height="64" source="tiles/RedGunPickup.png"/>
 </tile>
 <tile id="36" type="CyanGunPickup">
  <properties>
    <property name="template" value="CyanGunPickup"/>
  </properties>
  <image width="64" height="64" source="tiles/CyanGunPickup.png"/>
 </tile>
 <tile id="37" type="SniperGunPickup">
  <properties>
    <property name="template" value="SniperGunPickup"/>
  </properties>
  <image width="64" height="64" source="tiles/SniperGunPickup.png"/>
 </tile>
 <tile id="38" type="SekenGunPickup">
  <properties>
    <property name="template" value="SekenGunPickup"/>
  </properties>
  <image width="64" height="64" source="tiles/SekenGunPickup.png"/>
 </tile>
 <tile id="39" type="Bush">
  <properties>
    <property name="template" value="Bush"/>
  </properties>
  <image width="64" height="64" source="tiles/Bush.png"/>
 </tile>
 <tile id="40" type="CardBox">
  <properties>
    <property name="template" value="CardBox"/>
  </properties>
  <image width="64" height="64" source="tiles/CardBox.png"/>
 </tile>
 <tile id="41" type="WoodBox">
  <properties>
    <property name="template" value="WoodBox"/>
  </properties>
  <image width="64" height="64" source="tiles/WoodBox.png"/>
 </tile>
 <tile id="42" type="BeachBall">
  <properties>
    <property name="template" value="BeachBall"/>
  </properties>
  <image width="64" height="64" source="tiles/BeachBall.png"/>
 </tile>
 <tile id="43" type="TutGunObj">
  <properties>
    <property name="template" value="TutGunObj"/>
  </properties>
  <image width="64" height="64" source="tiles/TutGunObj.png"/>
 </tile>
</tileset>
